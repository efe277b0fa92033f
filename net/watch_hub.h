// The host's side of its spectators, free of any network library: who watches, which match
// each is on and which frames it has, and what each is sent now. OnlinePlay carries it over
// ENet; the tests run it over the simulated link.
//
// The host's matches are kept here as both players' confirmed inputs, frame by frame (the
// present match and the one before it, so that a spectator still receiving the last match
// when a rematch starts gets all of it). A spectator is on one match at a time: it is sent
// `watchMatch` (reliable) when it arrives and a match exists, then `watchInputs` (unreliable)
// from the first frame it has not acknowledged: at most packetsPerSend packets of
// maxWatchInputsPerPacket frames every sendInterval while it lacks frames, one packet every
// idleInterval once it has them all (so that it knows the host is there). Once it has every
// frame of a match the game ended, it moves on to the next match, if there is one.
//
// What a spectator sends can only move its own acknowledgement: a `watchAck` for the match it
// is on, up to the frames it was sent. Anything else (another message, a match it is not on, a
// frame it was not sent, more than packetsPerSecond packets in a second) is refused and
// counted; the badPacketLimit-th drops it. A spectator owed frames that sends no valid
// acknowledgement for silenceLimit is dropped too.
#pragma once

#include "net/protocol.h"
#include "net/rollback_session.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace quorvane::net {

// The carrier's name for a spectator (OnlinePlay: its ENet peer).
using SpectatorId = std::uintptr_t;

struct SpectatorLimits {
    int maxSpectators = 8;
    std::chrono::milliseconds silenceLimit{10000};
    int packetsPerSend = 3;
    std::chrono::milliseconds sendInterval{35};
    std::chrono::milliseconds idleInterval{250};
    int badPacketLimit = 8;
    int packetsPerSecond = 120;
};

enum class SpectatorDrop { none, silent, badPackets };

class WatchHub {
  public:
    struct Send {
        SpectatorId to;
        Message message;
        bool reliable; // watchMatch; the inputs go unreliable
    };
    struct Dropped {
        SpectatorId who;
        SpectatorDrop why;
    };

    explicit WatchHub(const SpectatorLimits& limits = {});

    // A new spectator (its `watch` was of this game's versions); false when every seat is
    // taken (it is then not added).
    bool add(SpectatorId who, Time now);
    void remove(SpectatorId who);
    bool has(SpectatorId who) const;
    int count() const { return static_cast<int>(spectators_.size()); }
    bool full() const { return count() >= limits_.maxSpectators; }

    // The host's match `number` begins (the first, or a rematch).
    void beginMatch(int number, int hostPlays, std::uint64_t seed);
    // The present match's next confirmed frame, and its end by the game at the frames so far.
    void addFrame(InputBits player1, InputBits player2);
    void endMatch();
    // Takes the session's newly confirmed frames, and the end when the game decided it.
    void record(const RollbackSession& session);

    // A packet from a spectator; a spectator dropped for it is gone when this returns.
    SpectatorDrop heard(SpectatorId who, std::span<const std::uint8_t> bytes, Time now);

    // What to send now; the spectators dropped for silence (gone when this returns).
    void update(Time now, std::vector<Send>& sends, std::vector<Dropped>& dropped);
    // When update() has something to do next, at the latest.
    Time nextDeadline() const;

    // Every spectator has every frame of the newest match.
    bool caughtUp() const;
    int matchNumber() const { return logs_.empty() ? 0 : logs_.back().number; }
    int frames() const { return logs_.empty() ? 0 : static_cast<int>(logs_.back().frames.size()); }
    bool matchOver() const { return !logs_.empty() && logs_.back().over; }
    // The frames a spectator has acknowledged of the match it is on, and that match (0: none).
    int acknowledged(SpectatorId who) const;
    int watching(SpectatorId who) const;

  private:
    struct Log {
        int number = 0;
        int hostPlays = 1;
        std::uint64_t seed = 0;
        std::vector<std::array<InputBits, 2>> frames;
        bool over = false;
    };
    struct Spectator {
        SpectatorId id = 0;
        int match = 0;         // the match it is on; 0: none yet
        int previousMatch = 0; // late acknowledgements of this one are let be
        bool announced = false;
        int acked = 0; // frames of its match it has, in order
        int sent = 0;  // frames of its match sent to it so far (the most an ack may say)
        Time lastHeard{};
        Time lastSend{};
        bool sentOnce = false;
        int bad = 0;
        Time windowStart{};
        int windowPackets = 0;
    };
    const Log* logOf(int number) const;
    // Puts the spectator on the match it is to be on now; false: no match yet.
    bool place(Spectator& s, Time now);
    bool owed(const Spectator& s) const;
    void serve(Spectator& s, Time now, std::vector<Send>& sends);

    SpectatorLimits limits_;
    std::deque<Log> logs_; // the newest last, two at most
    std::vector<Spectator> spectators_;
};

} // namespace quorvane::net
