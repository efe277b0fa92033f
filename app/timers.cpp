/*
 * Keeps three timer slots, each with an interval, an on flag and a due time taken from the
 * injected clock; setEnabled sets the first deadline, nextDeadline and timeUntilNext tell the loop
 * how long to sleep, and dispatchDue fires the slots that are due.
 */
#include "app/timers.h"

#include <utility>

namespace quorvane::app {

TimerSchedule::TimerSchedule(Clock now) : now_(std::move(now)) {}

void TimerSchedule::setInterval(TimerId timer, duration interval) {
    // A zero or negative interval becomes one clock tick, so the catch-up division in dispatchDue
    // never divides by zero.
    slots_[index(timer)].interval = interval > duration::zero() ? interval : duration(1);
}

void TimerSchedule::setEnabled(TimerId timer, bool on) {
    Slot& slot = slots_[index(timer)];
    if (slot.on == on)
        return;
    slot.on = on;
    if (on)
        slot.due = now_() + slot.interval;
}

bool TimerSchedule::enabled(TimerId timer) const {
    return slots_[index(timer)].on;
}

std::optional<TimerSchedule::time_point> TimerSchedule::nextDeadline() const {
    std::optional<time_point> next;
    for (const Slot& slot : slots_)
        if (slot.on && (!next || slot.due < *next))
            next = slot.due;
    return next;
}

std::optional<TimerSchedule::duration> TimerSchedule::timeUntilNext() const {
    const std::optional<time_point> next = nextDeadline();
    if (!next)
        return std::nullopt;
    const duration left = *next - now_();
    return left > duration::zero() ? left : duration::zero();
}

int TimerSchedule::dispatchDue(const std::function<void(TimerId)>& fire) {
    // The clock is read once per pass, so a handler that runs long cannot make further slots due
    // in the same pass.
    const time_point now = now_();
    std::array<bool, count> fired{};
    int run = 0;
    for (;;) {
        std::size_t pick = count;
        for (std::size_t i = 0; i < count; ++i) {
            const Slot& slot = slots_[i];
            if (fired[i] || !slot.on || slot.due > now)
                continue;
            // The earliest due slot goes first; on equal deadlines the lower index wins.
            if (pick == count || slot.due < slots_[pick].due)
                pick = i;
        }
        if (pick == count)
            return run;
        fired[pick] = true;
        // The next deadline keeps the phase; deadlines already past are skipped, not made up.
        Slot& slot = slots_[pick];
        slot.due += slot.interval;
        if (slot.due <= now)
            slot.due += ((now - slot.due) / slot.interval + 1) * slot.interval;
        ++run;
        // The slot is rescheduled before its handler runs, and the scan starts over after each
        // handler, so switches a handler makes are seen by the slots still waiting.
        fire(static_cast<TimerId>(pick));
    }
}

TimerSchedule windowTimers(TimerSchedule::Clock now) {
    TimerSchedule timers(std::move(now));
    timers.setInterval(TimerId::gameTick, gameTickInterval);
    timers.setInterval(TimerId::roundClock, roundClockInterval);
    timers.setInterval(TimerId::startup, startupInterval);
    return timers;
}

} // namespace quorvane::app
