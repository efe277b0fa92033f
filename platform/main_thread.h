// Work handed to the window's thread from other threads (the update check's worker, the
// question's helper): queued here and announced with an SDL event that wakes the event loop.
// The loop runs what is queued at every pass, not only on that event: a wake-up that could
// not be sent (SDL's queue full, or a post before init()) never loses the work, which runs at
// the loop's next pass, or when it starts.
#pragma once

#include "platform/event_source.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

union SDL_Event;

namespace quorvane::app {

class MainThreadQueue {
  public:
    // Registers the wake-up event type; call after SDL_Init, on the window's thread.
    bool init();
    // Any thread: queue the work and wake the loop (once init() has registered the wake-up).
    void post(std::function<void()> work);
    // The window's thread: is this event the wake-up.
    bool isWakeup(std::uint32_t eventType) const {
        const std::uint32_t type = eventType_.load();
        return type != 0 && eventType == type;
    }
    // The window's thread: runs what is queued, in order; true when anything ran.
    bool runPending();

  private:
    std::atomic<std::uint32_t> eventType_ = 0;
    std::mutex mutex_;
    std::deque<std::function<void()>> pending_;
};

// The loop's events from SDL's queue, with the work handed over from other threads: that
// runs first at every pass, and again whenever its wake-up comes. Every other event goes to
// handle. Polling pumps the window system, and a stop signal arrives as SDL_QUIT there.
class SdlEventSource final : public EventSource {
  public:
    SdlEventSource(MainThreadQueue& work, std::function<void(const SDL_Event&)> handle);
    bool handlePending() override;
    void waitAndHandle(std::optional<std::chrono::milliseconds> timeout) override;

  private:
    void dispatch(const SDL_Event& event);
    MainThreadQueue& work_;
    std::function<void(const SDL_Event&)> handle_;
};

} // namespace quorvane::app
