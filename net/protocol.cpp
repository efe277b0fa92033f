/*
 * Turns the game's network messages into byte packets and reads them back. Every packet starts
 * with three bytes: `packetMark`, the protocol number and the message type. Numbers follow as
 * fixed-width little-endian fields, and texts as a length byte followed by printable ASCII.
 * `encode` writes through `Writer` and throws `std::invalid_argument` on values out of range.
 * `decode` reads through `Reader` and gives nullopt for anything short, out of range or followed
 * by extra bytes, so a decoded message holds the same bounds that encoding demands.
 */
#include "net/protocol.h"

#include <algorithm>
#include <stdexcept>

namespace quorvane::net {

namespace {

// Little-endian: `u16(0x1234)` appends 0x34 then 0x12, and the wider writers split into two
// halves, the low half first.
class Writer {
  public:
    void u8(std::uint8_t v) { bytes.push_back(v); }
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    // The check runs before anything is appended, so a refused text adds no bytes to the packet.
    void text(const std::string& t) {
        if (!validVersionText(t))
            throw std::invalid_argument("version text out of range");
        u8(static_cast<std::uint8_t>(t.size()));
        bytes.insert(bytes.end(), t.begin(), t.end());
    }
    void header(std::uint8_t protocol, MessageType type) {
        u8(packetMark);
        u8(protocol);
        u8(static_cast<std::uint8_t>(type));
    }
    std::vector<std::uint8_t> bytes;
};

// Reads within the span only; any read past its end marks the reader failed.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // Past the end it returns 0 and marks the reader failed, and every later read does the same. A
    // decoder can therefore read all its fields and test `failed()` once.
    std::uint8_t u8() {
        if (at_ >= bytes_.size()) {
            failed_ = true;
            return 0;
        }
        return bytes_[at_++];
    }
    std::uint16_t u16() {
        // The low byte is read in its own statement, because the two reads inside one expression
        // would have no fixed order.
        const std::uint16_t lo = u8();
        return static_cast<std::uint16_t>(lo | (u8() << 8));
    }
    std::uint32_t u32() {
        const std::uint32_t lo = u16();
        return lo | (static_cast<std::uint32_t>(u16()) << 16);
    }
    std::uint64_t u64() {
        const std::uint64_t lo = u32();
        return lo | (static_cast<std::uint64_t>(u32()) << 32);
    }
    std::optional<std::string> text() {
        const std::size_t n = u8();
        // `at_` never exceeds the size, so the subtraction cannot wrap. An empty or over-long
        // length, or one with too few bytes left, is refused before any string is built.
        if (failed_ || n == 0 || n > maxVersionText || bytes_.size() - at_ < n) {
            failed_ = true;
            return std::nullopt;
        }
        std::string t(reinterpret_cast<const char*>(bytes_.data() + at_), n);
        at_ += n;
        if (!validVersionText(t)) {
            failed_ = true;
            return std::nullopt;
        }
        return t;
    }
    // Every byte read, none missing.
    bool whole() const { return !failed_ && at_ == bytes_.size(); }
    bool failed() const { return failed_; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

// Every field is read before any is checked; a short packet shows up in `failed()`.
std::optional<Message> decodeInputs(Reader& in) {
    Inputs m;
    m.firstFrame = in.u32();
    const std::uint8_t count = in.u8();
    m.received = in.u32();
    m.frame = in.u32();
    // Two's complement: 0xFFFE read back as a lead is -2.
    m.lead = static_cast<std::int16_t>(in.u16());
    m.checkFrame = in.u32();
    m.checkHash = in.u64();
    if (in.failed() || count > maxInputsPerPacket)
        return std::nullopt;
    // Written as a subtraction, so `firstFrame + count` is never computed: the last frame carried
    // stays within `maxFrameNumber`.
    if (m.firstFrame > maxFrameNumber - count || m.received > maxFrameNumber ||
        m.frame > maxFrameNumber || m.checkFrame > maxFrameNumber)
        return std::nullopt;
    m.count = count;
    for (int i = 0; i < count; ++i) {
        const InputBits input = in.u16();
        // Bits outside `inputBitsMask` make the whole packet invalid.
        if ((input & ~inputBitsMask) != 0)
            return std::nullopt;
        m.inputs[static_cast<std::size_t>(i)] = input;
    }
    // Bytes left over after the last input also make the packet invalid.
    if (!in.whole())
        return std::nullopt;
    return m;
}

// `least` is 1 for most messages and 2 for `rematchStart`.
bool validMatchNumber(std::uint16_t match, std::uint16_t least) {
    return match >= least && match <= maxMatchNumber;
}

bool validInputBits(InputBits bits) {
    return (bits & ~inputBitsMask) == 0;
}

// The frames' bounds of a spectator's inputs: below the frame limit, none past `confirmed`.
bool validWatchFrames(std::uint32_t firstFrame, int count, std::uint32_t confirmed) {
    // `firstFrame <= confirmed` is tested before the subtraction, so it cannot wrap. With
    // `firstFrame` 100 and `confirmed` 103, at most 3 inputs pass and a count of 4 is refused.
    return count >= 0 && count <= maxWatchInputsPerPacket && confirmed <= maxFrameNumber &&
           firstFrame <= confirmed && static_cast<std::uint32_t>(count) <= confirmed - firstFrame;
}

std::optional<Message> decodeWatchInputs(Reader& in) {
    WatchInputs m;
    m.match = in.u16();
    m.firstFrame = in.u32();
    const std::uint8_t count = in.u8();
    m.confirmed = in.u32();
    // Only 0 or 1 are taken for the end flag.
    const std::uint8_t over = in.u8();
    if (in.failed() || !validMatchNumber(m.match, 1) || over > 1 ||
        !validWatchFrames(m.firstFrame, count, m.confirmed))
        return std::nullopt;
    m.count = count;
    m.over = over == 1;
    // Every `InputBits` of each frame's entry is read and checked.
    for (int i = 0; i < count; ++i)
        for (InputBits& bits : m.inputs[static_cast<std::size_t>(i)]) {
            bits = in.u16();
            if (!validInputBits(bits))
                return std::nullopt;
        }
    if (!in.whole())
        return std::nullopt;
    return m;
}

} // namespace

// Between 1 and `maxVersionText` characters, all printable ASCII (0x20 to 0x7E).
bool validVersionText(const std::string& text) {
    if (text.empty() || text.size() > maxVersionText)
        return false;
    for (char c : text)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

bool Inputs::operator==(const Inputs& o) const {
    if (firstFrame != o.firstFrame || count != o.count || received != o.received ||
        frame != o.frame || lead != o.lead || checkFrame != o.checkFrame ||
        checkHash != o.checkHash)
        return false;
    // Only the first `count` inputs are compared, and entries past it are ignored. The bound also
    // keeps an oversized count from reading beyond the array.
    for (int i = 0; i < count && i < maxInputsPerPacket; ++i)
        if (!(inputs[static_cast<std::size_t>(i)] == o.inputs[static_cast<std::size_t>(i)]))
            return false;
    return true;
}

bool WatchInputs::operator==(const WatchInputs& o) const {
    if (match != o.match || firstFrame != o.firstFrame || count != o.count ||
        confirmed != o.confirmed || over != o.over)
        return false;
    for (int i = 0; i < count && i < maxWatchInputsPerPacket; ++i)
        if (inputs[static_cast<std::size_t>(i)] != o.inputs[static_cast<std::size_t>(i)])
            return false;
    return true;
}

std::optional<Message> decode(std::span<const std::uint8_t> bytes) {
    // Fewer than 3 bytes cannot hold the header.
    if (bytes.size() < 3 || bytes.size() > maxMessageSize)
        return std::nullopt;
    Reader in(bytes);
    if (in.u8() != packetMark)
        return std::nullopt;
    const std::uint8_t protocol = in.u8();
    const std::uint8_t type = in.u8();
    // A type byte matching none of the cases falls out of the switch to nullopt.
    switch (static_cast<MessageType>(type)) {
    case MessageType::hello: {
        Hello m;
        // `hello`, `watch` and `refuse` keep whatever protocol number arrived, so the receiver can
        // see the mismatch and answer it. Every other type is dropped unless it carries
        // `protocolVersion`.
        m.protocol = protocol;
        std::optional<std::string> text = in.text();
        if (!text || !in.whole())
            return std::nullopt;
        m.gameVersion = std::move(*text);
        return m;
    }
    case MessageType::watch: {
        Watch m;
        m.protocol = protocol;
        std::optional<std::string> text = in.text();
        if (!text || !in.whole())
            return std::nullopt;
        m.gameVersion = std::move(*text);
        return m;
    }
    case MessageType::watchMatch: {
        if (protocol != protocolVersion)
            return std::nullopt;
        WatchMatch m;
        m.match = in.u16();
        m.hostPlays = in.u8();
        m.seed = in.u64();
        if (!in.whole() || !validMatchNumber(m.match, 1) || (m.hostPlays != 1 && m.hostPlays != 2))
            return std::nullopt;
        return m;
    }
    case MessageType::watchInputs:
        if (protocol != protocolVersion)
            return std::nullopt;
        return decodeWatchInputs(in);
    case MessageType::watchAck: {
        if (protocol != protocolVersion)
            return std::nullopt;
        WatchAck m;
        m.match = in.u16();
        m.received = in.u32();
        if (!in.whole() || !validMatchNumber(m.match, 1) || m.received > maxFrameNumber)
            return std::nullopt;
        return m;
    }
    case MessageType::refuse: {
        Refuse m;
        m.protocol = protocol;
        const std::uint8_t reason = in.u8();
        // Only these two reasons are taken.
        if (reason != static_cast<std::uint8_t>(RefuseReason::versionMismatch) &&
            reason != static_cast<std::uint8_t>(RefuseReason::busy))
            return std::nullopt;
        m.reason = static_cast<RefuseReason>(reason);
        std::optional<std::string> text = in.text();
        if (!text || !in.whole())
            return std::nullopt;
        m.gameVersion = std::move(*text);
        return m;
    }
    case MessageType::welcome: {
        if (protocol != protocolVersion)
            return std::nullopt;
        Welcome m;
        std::optional<std::string> text = in.text();
        // The text comes first and its length sets where the seed starts, so a bad text ends
        // decoding at once.
        if (!text)
            return std::nullopt;
        m.gameVersion = std::move(*text);
        m.seed = in.u64();
        m.inputDelay = in.u8();
        if (!in.whole() || m.inputDelay > maxInputDelay)
            return std::nullopt;
        return m;
    }
    case MessageType::inputs:
        if (protocol != protocolVersion)
            return std::nullopt;
        return decodeInputs(in);
    case MessageType::rematchAsk: {
        if (protocol != protocolVersion)
            return std::nullopt;
        RematchAsk m;
        m.match = in.u16();
        const std::uint8_t choice = in.u8();
        // The choice byte is taken only from 1 to 3.
        if (!in.whole() || !validMatchNumber(m.match, 1) || choice < 1 || choice > 3)
            return std::nullopt;
        m.choice = static_cast<AfterMatchChoice>(choice);
        return m;
    }
    case MessageType::rematchStart: {
        if (protocol != protocolVersion)
            return std::nullopt;
        RematchStart m;
        m.match = in.u16();
        m.hostPlays = in.u8();
        m.seed = in.u64();
        // A rematch's number starts at 2.
        if (!in.whole() || !validMatchNumber(m.match, 2) || (m.hostPlays != 1 && m.hostPlays != 2))
            return std::nullopt;
        return m;
    }
    case MessageType::probe: {
        if (protocol != protocolVersion)
            return std::nullopt;
        Probe m;
        const std::uint8_t kind = in.u8();
        m.sequence = in.u16();
        m.stamp = in.u32();
        // The kind byte is 0 for a probe and 1 for an echo; any other value is refused.
        if (!in.whole() || kind > 1)
            return std::nullopt;
        m.echo = kind == 1;
        return m;
    }
    }
    return std::nullopt;
}

// The alternatives are tried in turn. A message matching none of them gives an empty vector, and a
// throw discards the bytes written so far.
std::vector<std::uint8_t> encode(const Message& message) {
    Writer out;
    out.bytes.reserve(maxMessageSize);
    if (const auto* m = std::get_if<Hello>(&message)) {
        out.header(m->protocol, MessageType::hello);
        out.text(m->gameVersion);
    } else if (const auto* m = std::get_if<Refuse>(&message)) {
        out.header(m->protocol, MessageType::refuse);
        out.u8(static_cast<std::uint8_t>(m->reason));
        out.text(m->gameVersion);
    } else if (const auto* m = std::get_if<Welcome>(&message)) {
        // Messages that carry no protocol field are stamped with `protocolVersion`, which is what
        // `decode` demands of them.
        out.header(protocolVersion, MessageType::welcome);
        out.text(m->gameVersion);
        out.u64(m->seed);
        if (m->inputDelay > maxInputDelay)
            throw std::invalid_argument("input delay out of range");
        out.u8(m->inputDelay);
    } else if (const auto* m = std::get_if<Inputs>(&message)) {
        if (m->count > maxInputsPerPacket)
            throw std::invalid_argument("input count out of range");
        out.header(protocolVersion, MessageType::inputs);
        out.u32(m->firstFrame);
        out.u8(m->count);
        out.u32(m->received);
        out.u32(m->frame);
        // Cast back to the same two's complement bits that `decode` reads.
        out.u16(static_cast<std::uint16_t>(m->lead));
        out.u32(m->checkFrame);
        out.u64(m->checkHash);
        for (int i = 0; i < m->count; ++i)
            out.u16(m->inputs[static_cast<std::size_t>(i)]);
    } else if (const auto* m = std::get_if<RematchAsk>(&message)) {
        const auto choice = static_cast<std::uint8_t>(m->choice);
        // The same bounds that `decode` applies, so nothing is sent that the receiver would drop.
        if (!validMatchNumber(m->match, 1) || choice < 1 || choice > 3)
            throw std::invalid_argument("rematch question out of range");
        out.header(protocolVersion, MessageType::rematchAsk);
        out.u16(m->match);
        out.u8(choice);
    } else if (const auto* m = std::get_if<RematchStart>(&message)) {
        if (!validMatchNumber(m->match, 2) || (m->hostPlays != 1 && m->hostPlays != 2))
            throw std::invalid_argument("rematch start out of range");
        out.header(protocolVersion, MessageType::rematchStart);
        out.u16(m->match);
        out.u8(m->hostPlays);
        out.u64(m->seed);
    } else if (const auto* m = std::get_if<Watch>(&message)) {
        out.header(m->protocol, MessageType::watch);
        out.text(m->gameVersion);
    } else if (const auto* m = std::get_if<WatchMatch>(&message)) {
        if (!validMatchNumber(m->match, 1) || (m->hostPlays != 1 && m->hostPlays != 2))
            throw std::invalid_argument("watched match out of range");
        out.header(protocolVersion, MessageType::watchMatch);
        out.u16(m->match);
        out.u8(m->hostPlays);
        out.u64(m->seed);
    } else if (const auto* m = std::get_if<WatchInputs>(&message)) {
        if (!validMatchNumber(m->match, 1) ||
            !validWatchFrames(m->firstFrame, m->count, m->confirmed))
            throw std::invalid_argument("watched inputs out of range");
        out.header(protocolVersion, MessageType::watchInputs);
        out.u16(m->match);
        out.u32(m->firstFrame);
        out.u8(m->count);
        out.u32(m->confirmed);
        out.u8(m->over ? 1 : 0);
        for (int i = 0; i < m->count; ++i)
            for (InputBits bits : m->inputs[static_cast<std::size_t>(i)]) {
                if (!validInputBits(bits))
                    throw std::invalid_argument("watched input out of range");
                out.u16(bits);
            }
    } else if (const auto* m = std::get_if<WatchAck>(&message)) {
        if (!validMatchNumber(m->match, 1) || m->received > maxFrameNumber)
            throw std::invalid_argument("watch acknowledgement out of range");
        out.header(protocolVersion, MessageType::watchAck);
        out.u16(m->match);
        out.u32(m->received);
    } else if (const auto* m = std::get_if<Probe>(&message)) {
        out.header(protocolVersion, MessageType::probe);
        out.u8(m->echo ? 1 : 0);
        out.u16(m->sequence);
        out.u32(m->stamp);
    }
    return std::move(out.bytes);
}

} // namespace quorvane::net
