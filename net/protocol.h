// The messages two machines exchange, and their one encoder and one decoder. Every message
// starts with three bytes: the mark 0x51, the protocol version and the message type; every
// number is little-endian. The decoder takes nothing on trust: the size must be exactly the
// size of the message its header names, every count and every number in range, every
// reserved bit zero; anything else is refused as a whole. It never allocates more than the
// largest message, whatever it is given.
//
//   hello    (join -> host)  version text                                  frozen layout
//   welcome  (host -> join)  version text, the match's seed, the input delay both sides use
//   refuse   (either)        reason, version text                          frozen layout
//   inputs   (both, every frame)  the sender's inputs from the first frame the other side
//            lacks, what it has of the other side's, its frame and lead, its last check hash
//   rematchAsk   (either, after a match is won)  the match's number and what the sender's
//                player chose: a rematch with the sides kept, one with them swapped, or the menu
//   rematchStart (host -> join)  the next match's number, the player the host plays in it, and
//                its seed
//   probe    (both, from the handshake on)  ping or echo, a sequence number, the pinger's
//            stamp (its clock in ms); an echo returns the ping's number and stamp unchanged
//   watch        (spectator -> host)  version text                         frozen layout
//   watchMatch   (host -> spectator)  a match starts: its number, the player the host is, the
//                seed
//   watchInputs  (host -> spectator)  the match's number, both players' confirmed inputs from a
//                first frame, the host's confirmed frames and whether the match is over there
//   watchAck     (spectator -> host)  the match's number, the frames received in order
//
// `hello`, `watch` and `refuse` keep their layout in every protocol version, so that a game of
// another version can still be told which versions differ; the other messages are refused
// unless they carry this protocol version.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace quorvane::net {

// 2: the welcome carries the input delay; probes; rematches on the same connection.
// 3: spectators.
constexpr std::uint8_t protocolVersion = 3;
constexpr std::uint8_t packetMark = 0x51;
constexpr std::size_t maxVersionText = 32; // printable ASCII, 1 to 32 bytes
constexpr int maxInputsPerPacket = 40;
constexpr int maxInputDelay = 8; // frames
// Frame numbers stay below 2^31 (two years of play).
constexpr std::uint32_t maxFrameNumber = 0x7FFFFFFFu;

// One player's input for one frame, as the game packs it: the protocol carries its low
// `inputBitCount` bits and refuses an input with any bit above them.
using InputBits = std::uint16_t;
constexpr int inputBitCount = 9;
constexpr InputBits inputBitsMask = (1u << inputBitCount) - 1;

enum class MessageType : std::uint8_t {
    hello = 1,
    welcome = 2,
    refuse = 3,
    inputs = 4,
    probe = 5,
    rematchAsk = 8,
    rematchStart = 9,
    watch = 10,
    watchMatch = 11,
    watchInputs = 12,
    watchAck = 13,
};

struct Hello {
    std::uint8_t protocol = protocolVersion;
    std::string gameVersion;
    bool operator==(const Hello&) const = default;
};

struct Welcome {
    std::string gameVersion;
    std::uint64_t seed = 0;
    std::uint8_t inputDelay = 2; // 0 to maxInputDelay: both machines play with it
    bool operator==(const Welcome&) const = default;
};

enum class RefuseReason : std::uint8_t { versionMismatch = 1, busy = 2 };

struct Refuse {
    std::uint8_t protocol = protocolVersion;
    RefuseReason reason = RefuseReason::versionMismatch;
    std::string gameVersion;
    bool operator==(const Refuse&) const = default;
};

struct Inputs {
    std::uint32_t firstFrame = 0; // the frame of inputs[0]
    std::uint8_t count = 0;       // 0 to maxInputsPerPacket
    std::array<InputBits, maxInputsPerPacket> inputs{};
    std::uint32_t received = 0;   // the sender has every input of ours below this frame
    std::uint32_t frame = 0;      // the frames the sender has simulated
    std::int16_t lead = 0;        // the sender's lead over us, in 1/16 frame
    std::uint32_t checkFrame = 0; // 0: no check yet
    std::uint64_t checkHash = 0;  // hashState after checkFrame frames

    bool operator==(const Inputs& o) const;
};

// Matches on one connection are numbered from 1; a series ends long before this.
constexpr std::uint16_t maxMatchNumber = 9999;

enum class AfterMatchChoice : std::uint8_t { keepSides = 1, swapSides = 2, menu = 3 };

struct RematchAsk {
    std::uint16_t match = 1; // the match just won, 1 to maxMatchNumber
    AfterMatchChoice choice = AfterMatchChoice::keepSides;
    bool operator==(const RematchAsk&) const = default;
};

struct RematchStart {
    std::uint16_t match = 2;    // the match that starts, 2 to maxMatchNumber
    std::uint8_t hostPlays = 1; // the player the host is in it: 1 or 2
    std::uint64_t seed = 0;
    bool operator==(const RematchStart&) const = default;
};

// A measurement of the round trip: a ping is echoed at once with its sequence and stamp.
struct Probe {
    bool echo = false;
    std::uint16_t sequence = 0;
    std::uint32_t stamp = 0;
    bool operator==(const Probe&) const = default;
};

// A spectator asks to watch the host's matches.
struct Watch {
    std::uint8_t protocol = protocolVersion;
    std::string gameVersion;
    bool operator==(const Watch&) const = default;
};

// A match starts (or is on) for a spectator.
struct WatchMatch {
    std::uint16_t match = 1;    // 1 to maxMatchNumber
    std::uint8_t hostPlays = 1; // 1 or 2
    std::uint64_t seed = 0;
    bool operator==(const WatchMatch&) const = default;
};

constexpr int maxWatchInputsPerPacket = 32;

// Confirmed frames for a spectator: inputs[i] are both players' inputs (player 1's first) for
// frame firstFrame + i; the host has confirmed every frame below `confirmed` (at least
// firstFrame + count), and `over` says the game ended the match there.
struct WatchInputs {
    std::uint16_t match = 1; // 1 to maxMatchNumber
    std::uint32_t firstFrame = 0;
    std::uint8_t count = 0; // 0 to maxWatchInputsPerPacket
    std::array<std::array<InputBits, 2>, maxWatchInputsPerPacket> inputs{};
    std::uint32_t confirmed = 0;
    bool over = false;

    bool operator==(const WatchInputs& o) const;
};

// The spectator has every frame of the match below `received`.
struct WatchAck {
    std::uint16_t match = 1; // 1 to maxMatchNumber
    std::uint32_t received = 0;
    bool operator==(const WatchAck&) const = default;
};

using Message = std::variant<Hello, Welcome, Refuse, Inputs, RematchAsk, RematchStart, Probe, Watch,
                             WatchMatch, WatchInputs, WatchAck>;

constexpr std::size_t probeSize = 10;

constexpr std::size_t inputsHeaderSize = 30;
constexpr std::size_t watchInputsHeaderSize = 15;
constexpr std::size_t watchMatchSize = 14;
constexpr std::size_t watchAckSize = 9;
constexpr std::size_t maxMessageSize =
    std::max(inputsHeaderSize + 2 * maxInputsPerPacket,
             watchInputsHeaderSize + 4 * static_cast<std::size_t>(maxWatchInputsPerPacket));

// Nothing when the bytes are not exactly one valid message.
std::optional<Message> decode(std::span<const std::uint8_t> bytes);

// The bytes of a message. `hello`, `watch` and `refuse` are written with the protocol version they
// hold. A message out of range (a text too long or not printable, a count above
// maxInputsPerPacket or maxWatchInputsPerPacket, a match number, a frame or a player out of
// range, an input delay above maxInputDelay) throws std::invalid_argument: it is a fault of the
// caller.
std::vector<std::uint8_t> encode(const Message& message);

// A version text as it may travel: printable ASCII, 1 to maxVersionText bytes.
bool validVersionText(const std::string& text);

} // namespace quorvane::net
