// One online match on one machine: its own player's input is used at once, the other
// player's is guessed until it comes, and when it comes and differs from the guess the match
// goes back to the first frame played with a wrong guess (never before the last confirmed
// one) and plays the frames since again.
// Free of any network library: packets come in through `receive` and go out through a
// PacketSender, and the time is always handed in, so the tests run it on simulated time.
//
// Frames. Frame n is the 35 ms interval that `OnlineGame::step` plays with both players'
// inputs for n. Both machines play the same frames from the same seed; frames run while the
// match is paused or shows a round's banner too (only the screen keys act then).
//
// Input. At every frame n the local player's held record, with the screen keys pressed since
// the last frame, becomes its input for frame n + inputDelay (0 to 8; frames below the delay
// have empty input). The other player's input for a frame not heard yet is guessed: its last
// known record, without screen keys. Every frame one `inputs` packet goes out with every
// local input the other side has not confirmed (up to 40), so a lost packet is made good by
// the next one.
//
// Rollback. When inputs arrive that differ from the guesses a frame was played with, the
// state saved before the first such frame is restored (the match's state, the random source's
// and the timers', all of OnlineState) and every frame up to the newest is played again with
// what is known now, at the start of the next update. A frame is confirmed once both inputs are
// known for it and every frame before it; the confirmed state is final on both machines.
//
// Pace. A frame falls due every 35 ms, stretched or shortened by up to 3 ms while this
// machine runs ahead of or behind the other (each side reports its lead in every packet; half
// the difference of the two leads is the offset between the machines). A machine never plays
// more than 15 frames past the other's last input: it waits instead, and after a wait it does
// not hurry to make the time up. A call that comes late plays the frames that fell due, 8 at
// most, and drops the rest.
//
// Sounds play when their frame is first played, and a re-played frame plays only the events
// it did not have before (see SoundLedger). The picture is drawn once per call that played a
// frame, from the newest state (a rollback between two frames shows with the next one):
// `shownState()` is what every drawing request draws, the newest match with the clock the
// last tick showed. A new round's header comes before its first frame; the pause band and the
// round's banner are drawn over the frame when they appear and again only when a rollback
// may have changed the match under them.
//
// Checks. Every 28 frames (about a second) the confirmed state's hash (hashState) is sent to
// the other side; two hashes for the same frame that differ stop the match.
//
// The end: the confirmed match reaching the menu (the match won, or F10 on the pause), the
// other side leaving (`peerLeft`) or its connection lost (`connectionLost`), 5 seconds without
// progress (no valid packet that brings new inputs or acknowledges ours; 15 seconds before the
// other side's first progress, while the welcome may still be on its way), a check that differs,
// or a peer that keeps sending packets that fail the checks (each such packet is dropped; the
// 64th ends the match).
#pragma once

#include "net/online_game.h"
#include "net/protocol.h"
#include "net/sound_ledger.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quorvane::net {

using Clock = std::chrono::steady_clock;
using Time = Clock::time_point;

constexpr int maxInputDelay = 8;
constexpr int defaultInputDelay = 2;
constexpr int maxPrediction = 15; // frames played past the other side's last input, at most
constexpr int checkInterval = 28; // frames between two state checks
constexpr int maxCatchUp = 8;     // frames one late call may play
constexpr int invalidPacketLimit = 64;
constexpr std::chrono::seconds stallTime{1};

struct SessionConfig {
    int localPlayer = 1; // 1 on the machine that hosts, 2 on the one that joined
    int inputDelay = defaultInputDelay;
    std::uint64_t seed = 0;
    std::chrono::milliseconds silenceLimit{5000};
    // Frames from this one on are not played (the session goes on exchanging packets); for
    // measurements and tests that stop both sides on the same frame. -1: no such frame.
    int lastFrame = -1;
};

enum class SessionEnd {
    none,
    matchOver,      // a player won its fifth round and Enter left the banner
    quitToMenu,     // F10 on the pause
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
    RollbackSession(const SessionConfig& config, SoundCues& sound, ScreenDrawing& drawing,
                    PacketSender& out);
    RollbackSession(const RollbackSession&) = delete;
    RollbackSession& operator=(const RollbackSession&) = delete;

    // Frame 0 falls due now.
    void start(Time now);

    // One packet from the other side. A packet that fails a check is dropped and counted.
    void receive(std::span<const std::uint8_t> bytes, Time now);

    // A screen key (Esc, Enter, F10) pressed by the local player; any other key is ignored.
    // It goes with the next frame's input.
    void pressScreenKey(std::uint16_t virtualKey);

    // Plays the frames that have fallen due, `held` being the local player's record now;
    // sends, draws and plays sounds. Call it at nextDeadline() and after packets came in.
    void update(Time now, const PlayerCommand& held);

    // When update() must be called next at the latest.
    Time nextDeadline() const;

    // The other side's connection ended: it said it leaves, or the connection was lost.
    void peerLeft();
    void connectionLost();

    // No frame has been played for a second because the other side's inputs are missing: the
    // match stands still, and the window lets its player leave.
    bool stalled(Time now) const { return !ended() && waiting_ && now - lastPlayed_ >= stallTime; }

    bool ended() const { return end_ != SessionEnd::none; }
    // Ended on the menu (the match won or given up): both machines reach that end by
    // themselves. Such a session goes on sending its inputs and taking the other side's
    // acknowledgements, so that the other machine can confirm the end too.
    bool endedOnTheMenu() const {
        return end_ == SessionEnd::matchOver || end_ == SessionEnd::quitToMenu;
    }
    // The other side has every local input.
    bool settled() const { return peerHas_ >= localEnd_; }
    SessionEnd endReason() const { return end_; }
    const std::string& endMessage() const { return endMessage_; }

    int localPlayer() const { return config_.localPlayer; }
    // The match's seed: with the confirmed inputs, all a replay of it needs.
    std::uint64_t seed() const { return config_.seed; }
    int frame() const { return current_; } // frames played
    int confirmedFrame() const { return confirmed_; }
    // What every drawing request draws; the same object for the session's whole life.
    const MatchState& shownState() const { return shown_; }
    // The newest state, guesses included.
    const MatchState& currentState() const { return game_.match(); }
    // The confirmed state, and its hashState.
    OnlineState confirmedState() const;
    std::uint64_t confirmedHash() const;
    // Both players' inputs for every confirmed frame, in order: what a replay of the match
    // needs, with the seed.
    FrameInput confirmedInput(int frame, int player) const;
    const SessionStats& stats() const { return stats_; }

  private:
    static constexpr int ring = 128;       // inputs kept, by frame
    static constexpr int saves = 32;       // states kept, by frame
    static constexpr int acceptAhead = 64; // inputs taken this far past the local frame
    static constexpr int sendWindow = 64;  // local inputs unconfirmed by the other side, at most
    struct Saved {
        int frame = -1;
        OnlineState state;
    };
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
    void advance(const PlayerCommand& held, Time now);
    void play(int frame);
    FrameInput guess() const;
    void resolveRollback();
    void confirm();
    const OnlineState& stateAt(int frame);
    void compareChecks();
    void send(Time now);
    Clock::duration period() const;
    void present();
    void finish(SessionEnd reason, std::string message);
    std::chrono::milliseconds silenceLimit() const;
    void invalid();

    SessionConfig config_;
    SoundCues& sound_;
    ScreenDrawing& drawing_;
    PacketSender& out_;

    OnlineGame game_;
    SoundLedger ledger_{maxPrediction};
    int current_ = 0;       // frames played: the live state is the state before frame current_
    int confirmed_ = 0;     // the state before this frame is final
    int remoteKnown_ = 0;   // every input of the other side below this frame is known
    int localEnd_ = 0;      // every local input below this frame is set
    int peerHas_ = 0;       // the other side has every local input below this frame
    int rollbackFrom_ = -1; // the first frame played with a wrong guess; -1: none
    std::uint8_t pendingKeys_ = 0;
    std::array<FrameInput, ring> local_{};
    std::array<FrameInput, ring> remote_{};
    std::array<FrameInput, ring> used_{}; // the other side's input each frame was played with
    std::array<Saved, saves> saved_{};
    OnlineState scratch_{};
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

    // Drawing.
    MatchState shown_{};
    bool rolledBack_ = false;
    bool presented_ = false;
    Screen shownScreen_ = Screen::menu;
    std::uint32_t shownHeaders_ = 0;
    Banner shownBanner_ = Banner::nobodyWon;

    SessionEnd end_ = SessionEnd::none;
    std::string endMessage_;
    SessionStats stats_;
};

} // namespace quorvane::net
