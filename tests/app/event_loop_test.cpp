// The event loop's passes with a fake clock and a fake event queue: events get through
// however late the ticks run, and the loop sleeps only when no timer is due.
#include "app/event_loop.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace quorvane::app {
namespace {

using namespace std::chrono_literals;
using time_point = TimerSchedule::time_point;
using std::chrono::milliseconds;

// A queue of events, each coming in at its moment; a sleep moves the clock on to the first
// event that comes in within it, or to its end.
class FakeEvents final : public EventSource {
  public:
    time_point now{1h};
    struct Event {
        time_point at;
        std::string name;
    };
    std::deque<Event> queue; // in the order they come in
    std::function<void(const std::string&)> handle;
    std::vector<std::optional<milliseconds>> sleeps;
    bool stuck = false; // asleep with no limit and nothing left to come

    bool handlePending() override {
        if (queue.empty() || queue.front().at > now)
            return false;
        take();
        return true;
    }
    void waitAndHandle(std::optional<milliseconds> timeout) override {
        sleeps.push_back(timeout);
        if (!queue.empty() && (!timeout || queue.front().at <= now + *timeout)) {
            now = std::max(now, queue.front().at);
            take();
        } else if (timeout) {
            now += *timeout;
        } else {
            stuck = true;
        }
    }

  private:
    void take() {
        const std::string name = queue.front().name;
        queue.pop_front();
        handle(name);
    }
};

struct LoopRun {
    FakeEvents events;
    TimerSchedule timers{windowTimers([this] { return events.now; })};
    bool running = true;
    int ticks = 0;
    std::vector<std::pair<std::string, time_point>> handled; // events and ticks, in order

    // Frames of an online match beside the timers, when set: each takes `frameWork` and sets
    // the next one `framePeriod` after its own moment.
    std::optional<time_point> nextFrame;
    TimerSchedule::duration framePeriod{};
    TimerSchedule::duration frameWork{};

    void go(TimerSchedule::duration tickWork) {
        events.handle = [&](const std::string& name) {
            handled.emplace_back(name, events.now);
            if (name == "Esc") // the pause switches the tick off
                timers.setEnabled(TimerId::gameTick, false);
            if (name == "quit")
                running = false;
        };
        const LoopDeadline frames{[&] { return nextFrame; },
                                  [&] {
                                      ++ticks;
                                      handled.emplace_back("frame", events.now);
                                      *nextFrame += framePeriod;
                                      events.now += frameWork;
                                  }};
        // A loop that never reads its events would run for ever: stop it after a while.
        runEventLoop(
            timers, events, [&] { return running && !events.stuck && ticks < 1000; },
            [&](TimerId timer) {
                ASSERT_EQ(timer, TimerId::gameTick);
                ++ticks;
                handled.emplace_back("tick", events.now);
                events.now += tickWork;
            },
            nextFrame ? &frames : nullptr);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& [name, at] : handled)
            out.push_back(name);
        return out;
    }
};

TEST(EventLoop, TicksThatRunLateStillLetEveryEventThrough) {
    LoopRun run;
    const time_point t0 = run.events.now;
    run.timers.setEnabled(TimerId::gameTick, true);
    run.events.queue = {{t0 + 100ms, "key"}, {t0 + 110ms, "Esc"}, {t0 + 400ms, "quit"}};
    run.go(50ms); // each tick's work outlasts its 35 ms: the next one is always due

    ASSERT_TRUE(run.ticks < 1000) << "the events were never read";
    // Ticks at 35 and 85 ms, 50 ms of work each; the events that came in during the second
    // are handled right after it, and the pause comes before a third.
    EXPECT_EQ(run.names(), (std::vector<std::string>{"tick", "tick", "key", "Esc", "quit"}));
    EXPECT_EQ(run.handled[2].second, t0 + 135ms);
    EXPECT_EQ(run.handled[3].second, t0 + 135ms);
    EXPECT_EQ(run.handled[4].second, t0 + 400ms);
    // Asleep until the first tick; then no sleep while a tick was due; after the pause, one
    // sleep with no limit until the quit.
    EXPECT_EQ(run.events.sleeps, (std::vector<std::optional<milliseconds>>{35ms, std::nullopt}));
}

TEST(EventLoop, OnTimeTheLoopSleepsUntilTheNextTickOrTheNextEvent) {
    LoopRun run;
    const time_point t0 = run.events.now;
    run.timers.setEnabled(TimerId::gameTick, true);
    run.events.queue = {{t0 + 50ms, "key"}, {t0 + 80ms, "quit"}};
    run.go(5ms);

    // The key wakes the loop at once; the tick keeps its phase (35, 70 ms).
    EXPECT_EQ(run.names(), (std::vector<std::string>{"tick", "key", "tick", "quit"}));
    EXPECT_EQ(run.handled[0].second, t0 + 35ms);
    EXPECT_EQ(run.handled[1].second, t0 + 50ms);
    EXPECT_EQ(run.handled[2].second, t0 + 70ms);
    EXPECT_EQ(run.handled[3].second, t0 + 80ms);
    // Sleeps of whole milliseconds until the next tick, never a zero one (no busy waiting).
    EXPECT_EQ(run.events.sleeps,
              (std::vector<std::optional<milliseconds>>{35ms, 30ms, 20ms, 30ms}));
}

TEST(EventLoop, WithEveryTimerOffTheLoopSleepsUntilAnEventComes) {
    LoopRun run;
    const time_point t0 = run.events.now;
    run.events.queue = {{t0 + 10s, "key"}};
    run.go(0ms);
    EXPECT_EQ(run.names(), std::vector<std::string>{"key"});
    EXPECT_EQ(run.handled[0].second, t0 + 10s);
    EXPECT_EQ(run.events.sleeps,
              (std::vector<std::optional<milliseconds>>{std::nullopt, std::nullopt}));
    EXPECT_TRUE(run.events.stuck) << "and sleeps on for the next one";
}

TEST(EventLoop, TheEndStopsThePassAtOnce) {
    LoopRun run;
    const time_point t0 = run.events.now;
    run.timers.setEnabled(TimerId::gameTick, true);
    // Late ticks again: the quit and a key wait together behind one.
    run.events.queue = {{t0 + 40ms, "quit"}, {t0 + 40ms, "key"}};
    run.go(50ms);
    EXPECT_EQ(run.names(), (std::vector<std::string>{"tick", "quit"}))
        << "nothing is handled after the quit, neither the key nor the tick that is due";
}

TEST(EventLoop, ADeadlineBesideTheTimersIsKeptAndSleptUntil) {
    LoopRun run;
    const time_point t0 = run.events.now;
    run.nextFrame = t0 + 20ms;
    run.framePeriod = 35ms;
    run.events.queue = {{t0 + 50ms, "key"}, {t0 + 120ms, "quit"}};
    run.go(0ms);

    // With every timer off, the loop sleeps until the deadline, and a key still wakes it.
    EXPECT_EQ(run.names(), (std::vector<std::string>{"frame", "key", "frame", "frame", "quit"}));
    EXPECT_EQ(run.handled[0].second, t0 + 20ms);
    EXPECT_EQ(run.handled[2].second, t0 + 55ms);
    EXPECT_EQ(run.handled[3].second, t0 + 90ms);
    EXPECT_EQ(run.events.sleeps,
              (std::vector<std::optional<milliseconds>>{20ms, 35ms, 5ms, 35ms, 35ms}));
}

TEST(EventLoop, TheLoopSleepsUntilTheEarlierOfATimerAndTheDeadline) {
    LoopRun run;
    const time_point t0 = run.events.now;
    run.timers.setEnabled(TimerId::gameTick, true); // 35, 70, 105 ms
    run.nextFrame = t0 + 10ms;                      // 10, 60, 110 ms
    run.framePeriod = 50ms;
    run.events.queue = {{t0 + 100ms, "quit"}};
    run.go(0ms);

    EXPECT_EQ(run.names(), (std::vector<std::string>{"frame", "tick", "frame", "tick", "quit"}));
    EXPECT_EQ(run.handled[2].second, t0 + 60ms);
    EXPECT_EQ(run.handled[3].second, t0 + 70ms);
    EXPECT_EQ(run.events.sleeps,
              (std::vector<std::optional<milliseconds>>{10ms, 25ms, 25ms, 10ms, 35ms}));
}

TEST(EventLoop, ADeadlineAlwaysDueStillLetsEveryEventThrough) {
    LoopRun run;
    const time_point t0 = run.events.now;
    run.nextFrame = t0;
    run.framePeriod = 35ms;
    run.frameWork = 50ms; // each frame outlasts its period: the next is always due
    run.events.queue = {{t0 + 100ms, "key"}, {t0 + 200ms, "quit"}};
    run.go(0ms);

    EXPECT_EQ(run.names(),
              (std::vector<std::string>{"frame", "frame", "key", "frame", "frame", "quit"}));
    EXPECT_EQ(run.handled[2].second, t0 + 100ms);
    EXPECT_EQ(run.handled[5].second, t0 + 200ms);
    EXPECT_TRUE(run.events.sleeps.empty()) << "no sleep while a frame was due";
}

} // namespace
} // namespace quorvane::app
