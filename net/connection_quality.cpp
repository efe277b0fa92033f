/*
 * Keeps the probe bookkeeping behind the quality figures. ping opens a slot per sequence number.
 * heard echoes the other side's pings within a per-second budget and closes our slots when their
 * echoes arrive. expire closes slots that waited too long. Every closed slot is settled once, as
 * echoed or lost, into a 32-entry ring that gives the loss, and each echo's round trip goes into a
 * 15-entry ring that gives the median and jitter.
 */
#include "net/connection_quality.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvane::net {

namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr double delayMarginMs = 10;
constexpr double frameMs = 35;

} // namespace

std::uint32_t QualityMeter::stampAt(Time now) const {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now - origin_).count());
}

void QualityMeter::settle(bool echoed) {
    settled_[static_cast<std::size_t>(settledCount_ % lossWindow)] = echoed;
    ++settledCount_;
}

void QualityMeter::expire(Time now) {
    for (Waiting& w : waiting_)
        if (w.open && now - w.sentAt >= lossTimeout) {
            w.open = false;
            settle(false);
        }
}

Probe QualityMeter::ping(Time now) {
    expire(now);
    // nextSequence_ wraps at 65536, which is a multiple of 64, so the slots keep following the
    // sequence across the wrap.
    Waiting& w = waiting_[nextSequence_ % waiting_.size()];
    if (w.open) // a ping this old has its answer long overdue
        settle(false);
    w = Waiting{true, nextSequence_, stampAt(now), now};
    ++nextSequence_;
    ++sent_;
    return Probe{false, w.sequence, w.stamp};
}

std::optional<Probe> QualityMeter::heard(const Probe& probe, Time now) {
    expire(now);
    if (!probe.echo) {
        // Echoed at once, within the rate: a peer cannot make this side send more than it
        // allows, whatever it sends.
        if (now - echoBudgetAt_ >= std::chrono::seconds(1)) {
            echoBudgetAt_ = now;
            echoBudget_ = echoesPerSecond;
        }
        if (echoBudget_ == 0) {
            ++refused_;
            return std::nullopt;
        }
        --echoBudget_;
        return Probe{true, probe.sequence, probe.stamp};
    }
    Waiting& w = waiting_[probe.sequence % waiting_.size()];
    // A slot reused by a later ping fails the sequence check, and an echo for a ping already
    // counted as lost fails the open check.
    if (!w.open || w.sequence != probe.sequence || w.stamp != probe.stamp || now < w.sentAt) {
        ++refused_;
        return std::nullopt;
    }
    w.open = false;
    roundTrips_[static_cast<std::size_t>(samples_ % recentRoundTrips)] = now - w.sentAt;
    ++samples_;
    ++answered_;
    settle(true);
    return std::nullopt;
}

ConnectionQuality QualityMeter::quality() const {
    ConnectionQuality q;
    q.samples = samples_;
    if (samples_ > 0) {
        std::vector<Clock::duration> recent(
            roundTrips_.begin(), roundTrips_.begin() + std::min(samples_, recentRoundTrips));
        std::sort(recent.begin(), recent.end());
        const std::size_t n = recent.size();
        // For example, round trips of 20, 30, 40 and 110 ms give a median of 35 ms and a jitter of
        // (15 + 5 + 5 + 75) / 4 = 25 ms.
        const Clock::duration median =
            n % 2 == 1 ? recent[n / 2] : (recent[n / 2 - 1] + recent[n / 2]) / 2;
        Clock::duration spread{};
        for (Clock::duration d : recent)
            spread += d > median ? d - median : median - d;
        q.roundTrip = std::chrono::round<std::chrono::milliseconds>(median);
        q.jitter =
            std::chrono::round<std::chrono::milliseconds>(spread / static_cast<Clock::rep>(n));
    }
    // Before anything is settled the loss stays 0; with 4 lost among the last 32 settled it is
    // 0.125.
    const int window = std::min(settledCount_, lossWindow);
    if (window > 0) {
        const int echoed =
            static_cast<int>(std::count(settled_.begin(), settled_.begin() + window, true));
        q.loss = static_cast<double>(window - echoed) / window;
    }
    return q;
}

int chooseInputDelay(const ConnectionQuality& quality) {
    if (!quality.measured())
        return maxInputDelay;
    // For example, an 80 ms round trip with 25 ms jitter gives 40 + 25 + 10 = 75 ms, and 75 / 35 =
    // 2.14, so 3 frames before the clamp.
    const double ms = Milliseconds(quality.roundTrip).count() / 2 +
                      Milliseconds(quality.jitter).count() + delayMarginMs;
    const int frames = static_cast<int>(std::ceil(ms / frameMs));
    return std::clamp(frames, 1, maxInputDelay);
}

} // namespace quorvane::net
