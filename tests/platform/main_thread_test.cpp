// The queue that hands work to the window's thread: a post from another thread wakes the
// loop and runs on it, and no post is lost for want of a wake-up.
#include "platform/main_thread.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace quorvane::app {
namespace {

TEST(MainThreadQueue, WorkPostedFromAnotherThreadWakesTheLoopAndRunsOnIt) {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    MainThreadQueue queue;
    ASSERT_TRUE(queue.init());
    std::thread::id ranOn;
    int runs = 0;
    std::thread worker([&] {
        queue.post([&] {
            ranOn = std::this_thread::get_id();
            ++runs;
        });
    });
    worker.join();
    SDL_Event event;
    bool woken = false;
    for (int i = 0; i < 50 && !woken; ++i)
        if (SDL_WaitEventTimeout(&event, 100) && queue.isWakeup(event.type))
            woken = true;
    ASSERT_TRUE(woken);
    EXPECT_EQ(runs, 0) << "nothing runs before the loop asks";
    EXPECT_TRUE(queue.runPending());
    EXPECT_FALSE(queue.runPending());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    SDL_Quit();
}

// The loop's event source over SDL's queue: what it handed on, and the work it ran.
struct LoopEvents {
    MainThreadQueue queue;
    std::vector<Uint32> handled;
    SdlEventSource source{queue, [this](const SDL_Event& e) { handled.push_back(e.type); }};
    // One pass's events: everything that has come in.
    void pass() {
        while (source.handlePending()) {
        }
    }
};

TEST(MainThreadQueue, NoPostIsLostForWantOfAWakeUp) {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    int runs = 0;
    {
        // Posted before the wake-up is registered: run when the loop starts.
        LoopEvents loop;
        loop.queue.post([&] { ++runs; });
        ASSERT_TRUE(loop.queue.init());
        loop.pass();
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(loop.handled.empty()) << "no stray event was queued for it";
    }
    {
        // Posted while SDL's queue is full, so that its wake-up cannot be queued: run at the
        // loop's next pass all the same.
        LoopEvents loop;
        ASSERT_TRUE(loop.queue.init());
        SDL_Event filler{};
        filler.type = SDL_USEREVENT;
        int queued = 0;
        while (SDL_PushEvent(&filler) == 1 && queued < 1'000'000)
            ++queued;
        ASSERT_GT(queued, 0);
        ASSERT_LT(queued, 1'000'000) << "SDL's queue never filled";
        loop.queue.post([&] { ++runs; });
        loop.pass();
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(loop.handled.size(), static_cast<std::size_t>(queued));
    }
    SDL_Quit();
}

} // namespace
} // namespace quorvane::app
