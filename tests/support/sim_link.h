// Two rollback sessions in one process, joined by a simulated network on simulated time: for
// the tests and the measuring tool. Nothing here touches a socket or the real clock.
//
// A SimLink carries packets one way with a seeded delay, jitter, loss, duplication and
// reordering. A ScriptedPlayer is a seeded stand-in for a person at the keys. A SimulatedMatch
// runs both sessions event by event: each is updated exactly when its deadline falls and
// whenever a packet reaches it, so the periods between frames it measures are the session's
// own pacing.
#pragma once

#include "net/frame_input.h"
#include "net/online_match.h"
#include "net/rollback_session.h"
#include "rules/match_random.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvane::net {

struct LinkProfile {
    std::chrono::microseconds delay{0};  // one way, the least a packet takes
    std::chrono::microseconds jitter{0}; // added to each packet, uniformly from 0 to this
    double loss = 0;                     // the chance a packet is lost
    double duplicate = 0;                // the chance a packet comes twice
    double reorder = 0;                  // the chance a packet is held back a further 0 to 100 ms
};

class SimLink {
  public:
    SimLink(const LinkProfile& profile, std::uint64_t seed);

    void send(std::span<const std::uint8_t> bytes, Time now);
    // As a reliable message goes: sent again every `retry` until a copy gets through (a copy
    // is lost, delayed and held back as any packet is). Nothing keeps it in order with the
    // unreliable packets.
    void sendReliable(std::span<const std::uint8_t> bytes, Time now, Clock::duration retry);
    // The earliest arrival still on the way.
    std::optional<Time> nextArrival() const;
    // The packets that have arrived by `now`, in order of arrival; they leave the link.
    std::vector<std::vector<std::uint8_t>> arrived(Time now);

    const LinkProfile& profile() const { return profile_; }
    std::int64_t packetsSent() const { return packetsSent_; }
    std::int64_t bytesSent() const { return bytesSent_; }

  private:
    double uniform(); // from 0 to 1
    struct Packet {
        Time at;
        std::uint64_t order;
        std::vector<std::uint8_t> bytes;
    };
    LinkProfile profile_;
    MatchRandom random_;
    std::vector<Packet> inFlight_;
    std::uint64_t sent_ = 0;
    std::int64_t packetsSent_ = 0;
    std::int64_t bytesSent_ = 0;
};

// A player who walks in one direction for a few frames, then another or none, drops a bomb
// now and then, pauses once in a while and resumes, and starts the next round a little after
// each banner. Deterministic from its seed and what it sees.
class ScriptedPlayer {
  public:
    struct Habits {
        double bombChance = 1.0 / 25;    // per frame
        double pauseChance = 1.0 / 3000; // per frame in a battle
        double quitChance = 0;           // F10 on the pause instead of Enter
    };
    ScriptedPlayer(std::uint64_t seed, const Habits& habits);
    ScriptedPlayer(std::uint64_t seed) : ScriptedPlayer(seed, Habits{}) {}
    // The input for the next frame, given the screen the player sees now.
    FrameInput next(const MatchState& seen);

  private:
    int draw(int n) { return random_.draw(n); }
    bool chance(double p) { return random_.next() < p * 4294967296.0; }
    Habits habits_;
    MatchRandom random_;
    PlayerCommand held_;
    int holdFor_ = 0;
    int waitFor_ = -1; // frames until the next screen key; -1: none planned
};

// Counts what a match plays and draws.
class RecordingOutput final : public SoundCues, public ScreenDrawing {
  public:
    void playCue(Cue cue) override { cues.push_back(cue); }
    void drawHeader() override { ++headers; }
    void composeFrame() override { ++frames; }
    void drawRoundBanner(Banner) override {
        ++banners;
        if (shown != nullptr)
            bannerClocks.emplace_back(shown->clockMin, shown->clockSec);
    }
    void drawMenuOrHelp() override {}
    void drawPauseBand() override { ++pauseBands; }
    std::vector<Cue> cues;
    int headers = 0;
    int frames = 0;
    int banners = 0;
    int pauseBands = 0;
    // What the drawing requests draw, when set: the clock under each banner is kept.
    const MatchState* shown = nullptr;
    std::vector<std::pair<int, int>> bannerClocks;
};

class SimulatedMatch {
  public:
    struct Side {
        SessionConfig config;
        std::uint64_t seed = 0;               // the match's
        ConfirmedFrames* confirmed = nullptr; // hears the confirmed frames (a replay)
        LinkProfile outgoing;                 // the link from this side to the other
        std::chrono::microseconds startsAt{0};
        // The local player's next input; by default a ScriptedPlayer seeded from the match.
        std::function<FrameInput(const MatchState& seen)> player;
        // The joining side only: from startsAt it waits for the host's welcome, which the host
        // sends reliably when it starts, and starts its session when the welcome comes; every
        // packet before it goes through joinerHears (handshake.h), as over ENet.
        bool awaitsWelcome = false;
    };
    SimulatedMatch(const Side& host, const Side& join, std::uint64_t linkSeed);

    // Runs until both sessions have ended, or have both played and confirmed every frame up to
    // their lastFrame, or the simulated time has passed `limit`. True unless the limit ended it.
    bool run(std::chrono::microseconds limit);

    RollbackSession& session(int side) { return *sides_[side - 1].session; }
    OnlineMatch& game(int side) { return *sides_[side - 1].game; }
    RecordingOutput& output(int side) { return sides_[side - 1].output; }
    const SimLink& link(int fromSide) const { return *sides_[fromSide - 1].link; }
    std::chrono::microseconds elapsed() const;

    // Cuts the link from `side` from now on (a peer that stops mid-round), or mends it.
    void silence(int side, bool silent) { sides_[side - 1].silent = silent; }
    // Sends raw bytes to a side as if from the other (a hostile peer).
    void inject(int toSide, std::span<const std::uint8_t> bytes);

    // The joining side's handshake failed (awaitsWelcome): what joinerHears answered.
    bool handshakeFailed() const { return handshakeFailed_; }
    // When the joining side started its session.
    std::optional<std::chrono::microseconds> welcomedAt() const { return welcomedAt_; }

  private:
    struct Runner final : PacketSender {
        void sendPacket(std::span<const std::uint8_t> bytes) override;
        SimulatedMatch* match = nullptr;
        int side = 0;
        RecordingOutput output;
        std::unique_ptr<OnlineMatch> game;
        std::unique_ptr<RollbackSession> session;
        std::uint64_t seed = 0;
        std::unique_ptr<SimLink> link; // outgoing
        std::function<FrameInput(const MatchState&)> player;
        Time startsAt{};
        bool started = false;
        bool awaitsWelcome = false;
        bool silent = false;
        int scriptedFrames = 0;
        int lastFrame = -1;
        PlayerCommand held;
    };
    void update(Runner& r);
    bool finished() const;

    Time now_{};
    Runner sides_[2];
    bool handshakeFailed_ = false;
    std::optional<std::chrono::microseconds> welcomedAt_;
};

} // namespace quorvane::net
