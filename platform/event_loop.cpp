#include "event_loop.h"

namespace quorvane::app {

void runLoopPass(TimerSchedule& timers, EventSource& events, const std::function<bool()>& running,
                 const std::function<void(TimerId)>& fire) {
    timers.dispatchDue([&](TimerId timer) {
        if (running())
            fire(timer);
    });
    while (running() && events.handlePending()) {
    }
    if (!running())
        return;
    const std::optional<TimerSchedule::duration> wait = timers.timeUntilNext();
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
                  const std::function<void(TimerId)>& fire) {
    while (running())
        runLoopPass(timers, events, running, fire);
}

} // namespace quorvane::app
