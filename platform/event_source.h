// Where the window's loop takes its events from, free of any toolkit, so that a test can
// stand in for the window system.
#pragma once

#include <chrono>
#include <optional>

namespace quorvane::app {

// Where the loop takes its events from: the window system's queue (key presses, the
// window's close, the signal that asks the program to stop, work handed over from other
// threads, repaints).
class EventSource {
  public:
    virtual ~EventSource() = default;
    // Handles one event that has already come in; false when there is none.
    virtual bool handlePending() = 0;
    // Sleeps until an event comes in or the time is up (nothing: no limit), and handles the
    // event if one came.
    virtual void waitAndHandle(std::optional<std::chrono::milliseconds> timeout) = 0;
};

} // namespace quorvane::app
