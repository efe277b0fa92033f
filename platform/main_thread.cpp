#include "platform/main_thread.h"

#include <SDL.h>

#include <utility>

namespace quorvane::app {

bool MainThreadQueue::init() {
    const Uint32 type = SDL_RegisterEvents(1);
    if (type == static_cast<Uint32>(-1))
        return false;
    eventType_ = type;
    return true;
}

void MainThreadQueue::post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(work));
    }
    const std::uint32_t type = eventType_.load();
    if (type == 0)
        return; // before init(): the loop runs it when it starts
    SDL_Event event{};
    event.type = type;
    // A wake-up that cannot be queued (SDL's queue is full) is not needed: the loop has
    // events to take and runs the work at its next pass.
    (void)SDL_PushEvent(&event);
}

bool MainThreadQueue::runPending() {
    bool ran = false;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty())
                return ran;
            work = std::move(pending_.front());
            pending_.pop_front();
        }
        work();
        ran = true;
    }
}

SdlEventSource::SdlEventSource(MainThreadQueue& work, std::function<void(const SDL_Event&)> handle)
    : work_(work), handle_(std::move(handle)) {}

bool SdlEventSource::handlePending() {
    if (work_.runPending())
        return true;
    SDL_Event event;
    if (!SDL_PollEvent(&event))
        return false;
    dispatch(event);
    return true;
}

void SdlEventSource::waitAndHandle(std::optional<std::chrono::milliseconds> timeout) {
    SDL_Event event;
    const int got = timeout ? SDL_WaitEventTimeout(&event, static_cast<int>(timeout->count()))
                            : SDL_WaitEvent(&event);
    if (got)
        dispatch(event);
}

void SdlEventSource::dispatch(const SDL_Event& event) {
    if (work_.isWakeup(event.type))
        work_.runPending();
    else
        handle_(event);
}

} // namespace quorvane::app
