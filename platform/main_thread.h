// Work handed to the window's thread from other threads (the update check's worker, the
// signal watcher): queued here and announced with an SDL event that wakes the event loop.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace quorvane::app {

class MainThreadQueue {
  public:
    // Registers the wake-up event type; call after SDL_Init, on the window's thread.
    bool init();
    // Any thread: queue the work and wake the loop.
    void post(std::function<void()> work);
    // The window's thread: is this event the wake-up, and run what is queued.
    bool isWakeup(std::uint32_t eventType) const {
        return eventType_ != 0 && eventType == eventType_;
    }
    void runPending();

  private:
    std::uint32_t eventType_ = 0;
    std::mutex mutex_;
    std::deque<std::function<void()>> pending_;
};

} // namespace quorvane::app
