// How good the connection to the other machine is: the round trip and the loss, measured with
// probes (protocol.h) from the handshake on, and the input delay chosen from them. Free of any
// network library and of the real clock: the time is handed in, so the simulated link runs it
// too.
//
// Each side pings the other now and then and echoes the other's pings at once. A ping's echo
// gives one round trip; a ping not echoed within lossTimeout counts as lost (on the way there
// or back: the loss is the link's, both ways together). An echo that answers no ping of ours
// still waiting (a number never sent, already answered or given up, or a stamp that is not the
// one sent) is refused and counted; so is a ping beyond the echoes allowed a second.
#pragma once

#include "net/protocol.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace quorvane::net {

using Clock = std::chrono::steady_clock;
using Time = Clock::time_point;

struct ConnectionQuality {
    std::chrono::milliseconds roundTrip{0}; // the median of the recent round trips
    std::chrono::milliseconds jitter{0};    // their mean distance from that median
    double loss = 0;                        // of the recent pings settled, the share not echoed
    int samples = 0;                        // round trips measured so far
    bool measured() const { return samples > 0; }
    bool operator==(const ConnectionQuality&) const = default;
};

class QualityMeter {
  public:
    static constexpr int recentRoundTrips = 15; // the samples the median is taken over
    static constexpr int lossWindow = 32;       // the pings settled the loss is taken over
    static constexpr std::chrono::milliseconds lossTimeout{2000};
    static constexpr int echoesPerSecond = 64;

    explicit QualityMeter(Time origin) : origin_(origin), echoBudgetAt_(origin) {}

    // A new ping, to be sent now.
    Probe ping(Time now);
    // A probe from the other side: for a ping, the echo to send back (nothing when over the
    // rate); for an echo, nothing, and the round trip counted when it answers a ping of ours.
    std::optional<Probe> heard(const Probe& probe, Time now);
    // Pings waiting longer than lossTimeout are counted lost. ping() and heard() do it too.
    void expire(Time now);

    ConnectionQuality quality() const;
    // Echoes that answered a ping of ours, and pings sent.
    int answered() const { return answered_; }
    int pingsSent() const { return sent_; }
    // Probes refused: echoes that answer nothing, pings over the rate.
    int refused() const { return refused_; }

  private:
    struct Waiting {
        bool open = false;
        std::uint16_t sequence = 0;
        std::uint32_t stamp = 0;
        Time sentAt{};
    };
    void settle(bool echoed);
    std::uint32_t stampAt(Time now) const;

    Time origin_;
    std::uint16_t nextSequence_ = 0;
    std::array<Waiting, 64> waiting_{}; // by sequence, modulo its size
    std::array<Clock::duration, recentRoundTrips> roundTrips_{};
    int samples_ = 0;
    std::array<bool, lossWindow> settled_{}; // true: echoed
    int settledCount_ = 0;
    int sent_ = 0;
    int answered_ = 0;
    int refused_ = 0;
    // Echoes left to give this second.
    int echoBudget_ = echoesPerSecond;
    Time echoBudgetAt_;
};

// The input delay for a connection of this quality, in frames of 35 ms: enough for an input to
// reach the other machine before its frame falls due there, i.e. half the round trip, plus
// the jitter and a margin of 10 ms:  ceil((roundTrip / 2 + jitter + 10 ms) / 35 ms), from 1 to
// maxInputDelay. Nothing measured (no echo in the time the host waits): maxInputDelay.
int chooseInputDelay(const ConnectionQuality& quality);

} // namespace quorvane::net
