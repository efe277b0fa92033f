#include "desktop.h"
#include "main_thread.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <thread>

namespace quorvane::app {
namespace {

TEST(Desktop, OnlyWebAddressesGoToTheBrowser) {
    const std::pair<const char*, bool> cases[] = {
        {"http://example.org/quorvane/download.html", true},
        {"https://example.org", true},
        {"HTTP://EXAMPLE.ORG/", true},
        {"http://", false},
        {"http:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"ftp://example.org/x", false},
        {"javascript:alert(1)", false},
        {"http://example.org/a b", false},
        {"http://example.org/\n--help", false},
        {"", false},
    };
    for (const auto& [url, ok] : cases)
        EXPECT_EQ(isWebAddress(url), ok) << url;
}

TEST(Desktop, WithoutADisplayNothingIsAskedOrOpened) {
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    SdlDesktop desktop(nullptr);
    EXPECT_FALSE(desktop.askYesNo("Confirm", "Open the download page?")) << "no box: No";
    EXPECT_FALSE(desktop.openUrl("file:///etc/passwd"));
}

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
    queue.runPending();
    queue.runPending();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    SDL_Quit();
}

} // namespace
} // namespace quorvane::app
