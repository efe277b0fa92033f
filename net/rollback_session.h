// One online match on one machine, for any game that plays in fixed frames from two players'
// inputs: the session keeps the inputs, guesses the other player's, paces the frames,
// exchanges the packets and compares the checks, and asks the game (SessionGame) to save a
// frame's state, load it back and play a frame. It knows nothing of what the game is: an
// input is 9 opaque bits, a state a frame number, a check a hash the game hands it.
// Free of any network library: packets come in through `receive` and go out through a
// PacketSender, and the time is always handed in, so the tests run it on simulated time.
//
// Frames. Frame n is one 35 ms interval that the game plays with both players' inputs for n.
// Both machines play the same frames from the same start.
//
// Input. At every frame n the local player's held input, with the bits added for one frame
// since the last one (addToNextInput), becomes its input for frame n + inputDelay (0 to 8;
// frames below the delay have empty input). The other player's input for a frame not heard yet
// is guessed: its last known input, kept to the bits the configuration says are held
// (SessionConfig::heldBits). Every frame one `inputs` packet goes out with every local input the
// other side has not confirmed (up to 40), so a lost packet is made good by the next one.
//
// Rollback. The game saves its state before every frame it plays. When inputs arrive that
// differ from the guesses a frame was played with, the state saved before the first such frame
// is loaded and every frame up to the newest is played again with what is known now, at the
// start of the next update. A frame is confirmed once both inputs are known for it and every
// frame before it; the confirmed state is final on both machines, and the game is told
// (SessionGame::confirmed), which may end the match there.
//
// Pace. A frame falls due every 35 ms, stretched or shortened by up to 3 ms while this
// machine runs ahead of or behind the other (each side reports its lead in every packet; half
// the difference of the two leads is the offset between the machines). A machine never plays
// more than 15 frames past the other's last input: it waits instead, and after a wait it does
// not hurry to make the time up. A call that comes late plays the frames that fell due, 8 at
// most, and drops the rest.
//
// Checks. Every 28 frames (about a second) the hash of the confirmed state (SessionGame::
// checksum) is sent to the other side; two hashes for the same frame that differ stop the
// match.
//
// The end: the game ending it on a confirmed frame (both machines reach that end by
// themselves), the other side leaving (`peerLeft`) or its connection lost (`connectionLost`),
// 5 seconds without progress (no valid packet that brings new inputs or acknowledges ours; 15
// seconds before the other side's first progress, while the welcome may still be on its way),
// a check that differs, or a peer that keeps sending packets that fail the checks (each such
// packet is dropped; the 64th ends the match). The reason is a SessionEnd; the words for it
// are the program's.
#pragma once

#include "net/protocol.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace quorvane::net {

using Clock = std::chrono::steady_clock;
using Time = Clock::time_point;

constexpr int defaultInputDelay = 2;
constexpr int maxPrediction = 15; // frames played past the other side's last input, at most
constexpr int checkInterval = 28; // frames between two state checks
constexpr int maxCatchUp = 8;     // frames one late call may play
constexpr int invalidPacketLimit = 64;
constexpr std::chrono::seconds stallTime{1};
// The states the game keeps, by frame: a rollback never goes further back.
constexpr int savedFrames = 32;

struct SessionConfig {
    int localPlayer = 1; // 1 on the machine that hosts, 2 on the one that joined
    int inputDelay = defaultInputDelay;
    // The bits of the other player's last input that a guess repeats.
    InputBits heldBits = inputBitsMask;
    std::chrono::milliseconds silenceLimit{5000};
    // Frames from this one on are not played (the session goes on exchanging packets); for
    // measurements and tests that stop both sides on the same frame. -1: no such frame.
    int lastFrame = -1;
};

enum class SessionEnd {
    none,
    // Ended by the game on a confirmed frame (SessionGame::confirmed), on both machines.
    matchOver,      // the game was decided
    quitToMenu,     // a player gave the game up
    peerLeft,       // the other side said it leaves
    peerSilent,     // no progress (new inputs or acknowledgements) for the silence limit
    connectionLost, // the connection ended without a word from the other side
    desync,         // the two machines' states differ
    badPeer,        // too many packets that fail the checks
};

class PacketSender {
  public:
    virtual ~PacketSender() = default;
    virtual void sendPacket(std::span<const std::uint8_t> bytes) = 0;
};

// Both players' inputs for one frame, player 1's first, and whether each is the player's own
// (confirmed) or a guess.
struct FrameInputs {
    std::array<InputBits, 2> bits{};
    std::array<bool, 2> confirmed{};
};

// What the session asks of the game it runs, as it goes (the frames in order, a rollback as a
// load and the frames since played again). Frame numbers are the session's.
class SessionGame {
  public:
    virtual ~SessionGame() = default;
    // Keep the present state as the state before `frame` (the one about to be played). The
    // session asks for no state more than savedFrames frames older than the newest.
    virtual void saveState(int frame) = 0;
    // Make the state saved before `frame` the present one.
    virtual void loadState(int frame) = 0;
    // Play `frame` with these inputs; `again`: it was played before, with a wrong guess.
    virtual void advanceFrame(int frame, const FrameInputs& inputs, bool again) = 0;
    // The hash of the state before `frame`: a state saved, or the present one.
    virtual std::uint64_t checksum(int frame) = 0;
    // The state before `frame` is final on both machines. The game says whether it ends the
    // match there (matchOver, quitToMenu) or not (none).
    virtual SessionEnd confirmed(int frame) = 0;
};

struct SessionStats {
    int frames = 0;
    int rollbacks = 0;
    std::array<int, maxPrediction + 2> rollbackLengths{}; // by frames played again
    int waits = 0;         // calls that found a frame due but had to wait for the other side
    int droppedFrames = 0; // frames given up by a late call
    // Between two played frames, on the clock handed in.
    Clock::duration periodSum{};
    Clock::duration longestPeriod{};
    int periods = 0;
    std::int64_t packetsSent = 0;
    std::int64_t bytesSent = 0;
    std::int64_t packetsReceived = 0;
    std::int64_t invalidPackets = 0;
    int checksCompared = 0;
};

class RollbackSession {
  public:
    RollbackSession(const SessionConfig& config, SessionGame& game, PacketSender& out);
    RollbackSession(const RollbackSession&) = delete;
    RollbackSession& operator=(const RollbackSession&) = delete;

    // Frame 0 falls due now.
    void start(Time now);

    // One packet from the other side. A packet that fails a check is dropped and counted.
    void receive(std::span<const std::uint8_t> bytes, Time now);

    // Bits that go with the next frame's local input only (a key pressed once).
    void addToNextInput(InputBits bits);

    // Plays the frames that have fallen due, `held` being the local player's input now, and
    // sends. Call it at nextDeadline() and after packets came in.
    void update(Time now, InputBits held);

    // When update() must be called next at the latest.
    Time nextDeadline() const;

    // The other side's connection ended: it said it leaves, or the connection was lost.
    void peerLeft();
    void connectionLost();

    // No frame has been played for a second because the other side's inputs are missing: the
    // match stands still, and the window lets its player leave.
    bool stalled(Time now) const { return !ended() && waiting_ && now - lastPlayed_ >= stallTime; }

    bool ended() const { return end_ != SessionEnd::none; }
    // Ended by the game on a confirmed frame: both machines reach that end by themselves.
    // Such a session goes on sending its inputs and taking the other side's
    // acknowledgements, so that the other machine can confirm the end too.
    bool endedByTheGame() const {
        return end_ == SessionEnd::matchOver || end_ == SessionEnd::quitToMenu;
    }
    // The other side has every local input.
    bool settled() const { return peerHas_ >= localEnd_; }
    SessionEnd endReason() const { return end_; }
    // desync: the frame whose checks differed.
    int desyncFrame() const { return desyncFrame_; }
    std::chrono::milliseconds silenceLimitSet() const { return config_.silenceLimit; }

    int localPlayer() const { return config_.localPlayer; }
    int frame() const { return current_; } // frames played
    int confirmedFrame() const { return confirmed_; }
    // Both players' inputs for every confirmed frame, in order (player 1 or 2).
    InputBits confirmedInput(int frame, int player) const;
    const SessionStats& stats() const { return stats_; }

  private:
    static constexpr int ring = 128;       // inputs kept, by frame
    static constexpr int acceptAhead = 64; // inputs taken this far past the local frame
    static constexpr int sendWindow = 64;  // local inputs unconfirmed by the other side, at most
    struct Check {
        int frame = 0;
        std::uint64_t hash = 0;
    };

    static std::size_t slot(int frame) { return static_cast<std::size_t>(frame) % ring; }
    bool canAdvance() const;
    // Done measuring: every frame up to lastFrame played and confirmed (no progress is due).
    bool heldAtLastFrame() const {
        return config_.lastFrame >= 0 && current_ >= config_.lastFrame &&
               confirmed_ >= config_.lastFrame;
    }
    void advance(InputBits held, Time now);
    void play(int frame, bool again);
    InputBits guess() const;
    void resolveRollback();
    void confirm();
    void compareChecks();
    void send(Time now);
    Clock::duration period() const;
    void finish(SessionEnd reason);
    std::chrono::milliseconds silenceLimit() const;
    void invalid();

    SessionConfig config_;
    SessionGame& game_;
    PacketSender& out_;

    int current_ = 0;       // frames played: the live state is the state before frame current_
    int confirmed_ = 0;     // the state before this frame is final
    int remoteKnown_ = 0;   // every input of the other side below this frame is known
    int localEnd_ = 0;      // every local input below this frame is set
    int peerHas_ = 0;       // the other side has every local input below this frame
    int rollbackFrom_ = -1; // the first frame played with a wrong guess; -1: none
    InputBits pendingBits_ = 0;
    std::array<InputBits, ring> local_{};
    std::array<InputBits, ring> remote_{};
    std::array<InputBits, ring> used_{};   // the other side's input each frame was played with
    std::array<int, savedFrames> saved_{}; // the frame whose state each of the game's slots holds
    std::vector<std::uint32_t> confirmedLog_; // both inputs of each confirmed frame, packed

    // Pace.
    bool started_ = false;
    Time nextFrame_{};
    Time lastPlayed_{};
    bool playedOnce_ = false;
    bool waiting_ = false;
    Time lastSend_{};
    Time lastProgress_{};        // new inputs or acknowledgements came
    bool heardProgress_ = false; // any progress from the other side yet
    int peerFrame_ = 0;          // the newest frame count the other side reported
    double peerLead_ = 0;        // its lead over us, in frames, as it reported
    double leadAverage_ = 0;     // our lead over it, in frames, smoothed

    // Checks.
    std::array<Check, 8> ownChecks_{};
    std::array<Check, 8> peerChecks_{};
    Check lastCheck_{};

    SessionEnd end_ = SessionEnd::none;
    int desyncFrame_ = 0;
    SessionStats stats_;
};

} // namespace quorvane::net
