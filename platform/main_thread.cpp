#include "main_thread.h"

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
    SDL_Event event{};
    event.type = eventType_;
    SDL_PushEvent(&event);
}

void MainThreadQueue::runPending() {
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty())
                return;
            work = std::move(pending_.front());
            pending_.pop_front();
        }
        work();
    }
}

} // namespace quorvane::app
