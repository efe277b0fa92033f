// The spectator's side of what the host sends it, free of any network library: the matches
// announced and their confirmed inputs, in order, taken from `watchMatch` and `watchInputs`
// and checked against what came before. OnlineWatch carries it over ENet and plays its matches;
// the tests run it over the simulated link.
//
// Inputs arrive unreliable and in any order: a packet that starts past the frames held is
// ignored (the host sends again from the acknowledgement), one that overlaps them must agree
// with them. A host whose messages contradict themselves (frames that change, an end that
// moves, a match announced twice or out of order, a message a host never sends) is bad.
#pragma once

#include "net/protocol.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace quorvane::net {

// A match as long as this would last ten hours: a host that sends more is not a game of ours.
constexpr int maxWatchedFrames = 1 << 20;
// Matches announced and not yet played out on the spectator's picture, at most.
constexpr std::size_t maxQueuedMatches = 4;

struct WatchedMatch {
    int number = 0;
    int hostPlays = 1;
    std::uint64_t seed = 0;
    std::vector<std::array<InputBits, 2>> frames; // from frame 0, in order
    int confirmed = 0;                            // the host's confirmed frames, as last heard
    bool over = false;                            // the game ended the match at `confirmed`
    // Every frame of a match the game ended is held.
    bool complete() const { return over && static_cast<int>(frames.size()) == confirmed; }
};

class WatchFeed {
  public:
    enum class Heard { taken, ignored, bad };
    Heard heard(const Message& message);
    // The acknowledgement to send for the newest match, when something came since the last.
    std::optional<WatchAck> ackDue();

    // The matches announced, the oldest first; the spectator plays the front one.
    const std::deque<WatchedMatch>& matches() const { return matches_; }
    // The front match is played out: the next one is played.
    void popFront() {
        if (!matches_.empty())
            matches_.pop_front();
    }
    int newestNumber() const { return newest_; }

  private:
    Heard heardInputs(const WatchInputs& m);
    std::deque<WatchedMatch> matches_;
    int newest_ = 0;
    bool ackDue_ = false;
};

} // namespace quorvane::net
