/*
 * Drives the window's loop in passes: due timers, then the optional deadline, then every pending
 * event, then one bounded sleep; runEventLoop repeats passes while running holds.
 */
#include "app/event_loop.h"

#include <algorithm>

namespace quorvane::app {

void runLoopPass(TimerSchedule& timers, EventSource& events, const std::function<bool()>& running,
                 const std::function<void(TimerId)>& fire, const LoopDeadline* deadline) {
    // A handler may stop the game, so the remaining due timers are skipped once running turns
    // false.
    timers.dispatchDue([&](TimerId timer) {
        if (running())
            fire(timer);
    });
    if (deadline && running()) {
        const std::optional<TimerSchedule::time_point> due = deadline->next();
        if (due && *due <= timers.now())
            deadline->run();
    }
    // Stops as soon as running turns false or handlePending reports nothing more.
    while (running() && events.handlePending()) {
    }
    if (!running())
        return;
    std::optional<TimerSchedule::duration> wait = timers.timeUntilNext();
    if (deadline) {
        if (const std::optional<TimerSchedule::time_point> due = deadline->next()) {
            const TimerSchedule::duration left =
                std::max(*due - timers.now(), TimerSchedule::duration::zero());
            // Sleep until the earlier of the two: with the next timer 16 ms away and the deadline
            // 5 ms away, the wait is 5 ms; a passed deadline counts as zero.
            wait = wait ? std::min(*wait, left) : left;
        }
    }
    if (!wait) {
        events.waitAndHandle(std::nullopt);
        return;
    }
    if (*wait <= TimerSchedule::duration::zero())
        return; // due already: the next pass runs it
    // Whole milliseconds, rounded up: waking early would only mean sleeping again.
    events.waitAndHandle(std::chrono::ceil<std::chrono::milliseconds>(*wait));
}

void runEventLoop(TimerSchedule& timers, EventSource& events, const std::function<bool()>& running,
                  const std::function<void(TimerId)>& fire, const LoopDeadline* deadline) {
    while (running())
        runLoopPass(timers, events, running, fire, deadline);
}

} // namespace quorvane::app
