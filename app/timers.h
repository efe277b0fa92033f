// The game's timers as a schedule, free of any toolkit: the event loop asks it
// when the next timer falls due, sleeps until then, and lets it run the handlers that are due.
//
// The rules of a window timer:
//   - switched on, it delivers its first event one full interval later;
//   - switched off, its running interval is discarded;
//   - switching it to the state it already has changes nothing;
//   - a late event is not made up for: at most one event per timer per pass, and the
//     intervals it missed are skipped, while its phase is kept, so the mean period holds;
//   - the handlers run one at a time, and each sees what the ones before it switched.
#pragma once

#include "rules/rules.h"

#include <array>
#include <chrono>
#include <functional>
#include <optional>

namespace quorvane::app {

class TimerSchedule {
  public:
    using clock = std::chrono::steady_clock;
    using time_point = clock::time_point;
    using duration = clock::duration;
    using Clock = std::function<time_point()>;

    explicit TimerSchedule(Clock now);

    // The interval of a timer; takes effect from its next switch on.
    void setInterval(TimerId timer, duration interval);
    void setEnabled(TimerId timer, bool on);
    bool enabled(TimerId timer) const;

    // The earliest deadline of a running timer; nothing when every timer is off.
    std::optional<time_point> nextDeadline() const;
    // How long until that deadline, zero when it has passed; nothing when every timer is off.
    std::optional<duration> timeUntilNext() const;

    // The schedule's clock now.
    time_point now() const { return now_(); }

    // Runs fire(timer) for every running timer that is due now, earliest deadline first,
    // at most once per timer. A timer switched off by a handler before its turn does not
    // fire; one switched on by a handler fires a full interval later. Returns the count run.
    int dispatchDue(const std::function<void(TimerId)>& fire);

  private:
    struct Slot {
        duration interval{};
        bool on = false;
        time_point due{};
    };
    static constexpr std::size_t count = 3;
    static std::size_t index(TimerId timer) { return static_cast<std::size_t>(timer); }

    Clock now_;
    std::array<Slot, count> slots_{};
};

// The intervals of the window's timers, in milliseconds.
constexpr std::chrono::milliseconds gameTickInterval{35};
constexpr std::chrono::milliseconds roundClockInterval{1000};
// The start-up timer draws the first menu as soon as the window is up: any wait here would be
// added whole to the time between the launch and the first picture.
constexpr std::chrono::milliseconds startupInterval{1};

// A schedule with the three intervals set and every timer off.
TimerSchedule windowTimers(TimerSchedule::Clock now);

} // namespace quorvane::app
