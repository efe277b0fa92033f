// The window's event loop, free of any toolkit: the order of one pass over the timers and
// the window system's events, with the window system behind a small interface so that a
// test can stand in for it.
#pragma once

#include "app/timers.h"
#include "platform/event_source.h"

#include <chrono>
#include <functional>
#include <optional>

namespace quorvane::app {

// Work with a moment of its own beside the timers (an online match's frames): `next` says
// when it is due (nothing: not now), asked anew at every pass; `run` does it.
struct LoopDeadline {
    std::function<std::optional<TimerSchedule::time_point>()> next;
    std::function<void()> run;
};

// One pass of the loop:
//   1. every running timer that is due, each at most once (TimerSchedule::dispatchDue);
//      then the deadline's work, when it is due;
//   2. every event that has come in by then, however late the timers ran: a tick whose work
//      outlasts its interval is due again at once, and must not keep the keys, the window's
//      close or a signal waiting;
//   3. a sleep until the next timer or the deadline falls due or an event comes in, only
//      when neither is due yet (with every timer off and no deadline, until an event comes
//      in).
// running is asked before every handler; once it is false, nothing more is handled.
void runLoopPass(TimerSchedule& timers, EventSource& events, const std::function<bool()>& running,
                 const std::function<void(TimerId)>& fire, const LoopDeadline* deadline = nullptr);

// Passes until running is false.
void runEventLoop(TimerSchedule& timers, EventSource& events, const std::function<bool()>& running,
                  const std::function<void(TimerId)>& fire, const LoopDeadline* deadline = nullptr);

} // namespace quorvane::app
