/*
 * Tests the window's timer schedule against a hand-moved clock, then the form's start-up and pause
 * through it. TimerSchedule reads time only through the Clock it is given, so FakeClock lets each
 * test set the exact instant before calling dispatchDue. The tests show that a dispatch pass fires
 * a due timer once and moves its deadline to the next point of its interval grid after now. The
 * last test joins a TForm1 to the schedule through RecordingHost, whose switchTimer carries the
 * form's timer switches, and drives the form's handlers through fire.
 */
#include "main.h"
#include "timers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quorvane::app {
namespace {

using namespace std::chrono_literals;
using time_point = TimerSchedule::time_point;

struct FakeClock {
    time_point now{1h};
    // The returned clock captures this, so the FakeClock must outlive every schedule built with it
    // and must not be moved or copied while one uses it.
    TimerSchedule::Clock fn() {
        return [this] { return now; };
    }
};

// Runs one dispatch pass and returns the timers it fired, in firing order.
std::vector<TimerId> runDue(TimerSchedule& timers) {
    std::vector<TimerId> fired;
    timers.dispatchDue([&](TimerId t) { fired.push_back(t); });
    return fired;
}

TEST(TimerSchedule, FirstEventComesOneFullIntervalAfterSwitchingOn) {
    FakeClock clock;
    TimerSchedule timers = windowTimers(clock.fn());
    EXPECT_FALSE(timers.nextDeadline());
    timers.setEnabled(TimerId::Timer1, true);
    const time_point on = clock.now;
    ASSERT_TRUE(timers.nextDeadline());
    // Timer1's interval is 35 ms, counted from the moment it is switched on, not from the
    // schedule's creation.
    EXPECT_EQ(*timers.nextDeadline(), on + 35ms);

    clock.now = on + 34ms + 999us;
    EXPECT_TRUE(runDue(timers).empty());
    clock.now = on + 35ms;
    EXPECT_EQ(runDue(timers), std::vector<TimerId>{TimerId::Timer1});
    EXPECT_TRUE(runDue(timers).empty()) << "one event per interval";
    EXPECT_EQ(*timers.nextDeadline(), on + 70ms);
}

TEST(TimerSchedule, SwitchingOffDiscardsTheIntervalAndSwitchingOnStartsAnew) {
    FakeClock clock;
    TimerSchedule timers = windowTimers(clock.fn());
    timers.setEnabled(TimerId::TimerOgr, true);
    clock.now += 900ms;
    timers.setEnabled(TimerId::TimerOgr, false);
    EXPECT_FALSE(timers.nextDeadline());
    clock.now += 500ms;
    EXPECT_TRUE(runDue(timers).empty()) << "an off timer never fires";
    timers.setEnabled(TimerId::TimerOgr, true);
    EXPECT_EQ(*timers.nextDeadline(), clock.now + 1000ms) << "a full second after the switch";
}

TEST(TimerSchedule, SwitchingToTheSameStateChangesNothing) {
    FakeClock clock;
    TimerSchedule timers = windowTimers(clock.fn());
    timers.setEnabled(TimerId::Timer1, true);
    const time_point due = *timers.nextDeadline();
    clock.now += 20ms;
    // Enabling a timer that is already on keeps its deadline instead of restarting the interval,
    // and disabling one that is off leaves the others alone.
    timers.setEnabled(TimerId::Timer1, true);
    EXPECT_EQ(*timers.nextDeadline(), due);
    timers.setEnabled(TimerId::Timer2, false);
    EXPECT_EQ(*timers.nextDeadline(), due);
    EXPECT_FALSE(timers.enabled(TimerId::Timer2));
}

TEST(TimerSchedule, ALateEventIsNotMadeUpForAndThePhaseIsKept) {
    FakeClock clock;
    TimerSchedule timers = windowTimers(clock.fn());
    timers.setEnabled(TimerId::Timer1, true);
    const time_point on = clock.now;
    // The loop was held up for five and a half intervals: one event, not five.
    clock.now = on + 35ms * 5 + 17ms;
    EXPECT_EQ(runDue(timers).size(), 1u);
    // After a late pass the deadline is the first grid point past now: now is on + 192 ms, so the
    // deadline is on + 210 ms, the sixth multiple of 35 ms.
    EXPECT_EQ(*timers.nextDeadline(), on + 35ms * 6);
    // A little late: the next deadline stays on the grid, so the period does not drift.
    clock.now = on + 35ms * 6 + 3ms;
    EXPECT_EQ(runDue(timers).size(), 1u);
    EXPECT_EQ(*timers.nextDeadline(), on + 35ms * 7);
    // Exactly on a later deadline: that one is past too.
    clock.now = on + 35ms * 9;
    EXPECT_EQ(runDue(timers).size(), 1u);
    EXPECT_EQ(*timers.nextDeadline(), on + 35ms * 10);
}

TEST(TimerSchedule, WakingLateByJitterKeepsTheMeanPeriod) {
    FakeClock clock;
    TimerSchedule timers = windowTimers(clock.fn());
    timers.setEnabled(TimerId::Timer1, true);
    const time_point on = clock.now;
    std::mt19937 jitter(7);
    int ticks = 0;
    time_point last{};
    for (int i = 0; i < 1000; ++i) {
        // The loop wakes up to 4 ms after the deadline it slept for.
        clock.now = *timers.nextDeadline() + std::chrono::microseconds(jitter() % 4000);
        ticks += static_cast<int>(runDue(timers).size());
        last = clock.now;
    }
    EXPECT_EQ(ticks, 1000);
    // The jitter stays under 4 ms, far below 35 ms, so no deadline is skipped. With every deadline
    // on the grid, 1000 ticks span at least 35 s and less than 35 s + 4 ms, and the integer
    // division gives 1000.
    EXPECT_EQ(ticks, static_cast<int>((last - on) / 35ms));
}

TEST(TimerSchedule, AHandlerSeesWhatTheHandlersBeforeItSwitched) {
    FakeClock clock;
    TimerSchedule timers = windowTimers(clock.fn());
    timers.setEnabled(TimerId::TimerOgr, true);
    clock.now += 980ms;
    timers.setEnabled(TimerId::Timer1, true); // due 15 ms after TimerOgr
    clock.now += 2s;                          // both overdue
    std::vector<TimerId> fired;
    // TimerOgr is due 15 ms before Timer1 and fires first. Its handler switches Timer1 off, and
    // the pass then skips Timer1 even though Timer1 was already overdue.
    timers.dispatchDue([&](TimerId t) {
        fired.push_back(t);
        if (t == TimerId::TimerOgr) // the round result stops the tick
            timers.setEnabled(TimerId::Timer1, false);
    });
    EXPECT_EQ(fired, std::vector<TimerId>{TimerId::TimerOgr});

    // A handler that switches its own timer off and on again starts a full interval.
    fired.clear();
    timers.setEnabled(TimerId::TimerOgr, false);
    timers.setEnabled(TimerId::Timer1, true);
    clock.now += 35ms;
    // Switching a timer off and on inside its own handler restarts its interval from now, so the
    // pass fires once and the next deadline is now + 35 ms.
    timers.dispatchDue([&](TimerId t) {
        fired.push_back(t);
        timers.setEnabled(t, false);
        timers.setEnabled(t, true);
    });
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_EQ(*timers.nextDeadline(), clock.now + 35ms);
}

// The window's start-up with the screens on top: the start-up timer fires once, 30 ms after
// creation, drawing the menu before the sounds; a resumed battle ticks a full interval later.
class RecordingHost final : public FormOutput {
  public:
    // Holds a reference to the schedule, which must outlive the host; every timer switch the form
    // asks for goes straight to it, while drawing calls are only recorded by name.
    explicit RecordingHost(TimerSchedule& timers) : timers_(timers) {}
    void Plaing(int) override {}
    void switchTimer(TimerId timer, bool on) override { timers_.setEnabled(timer, on); }
    void drawHeader() override { calls.push_back("drawHeader"); }
    void composeFrame() override { calls.push_back("composeFrame"); }
    void drawRoundBanner(int) override { calls.push_back("banner"); }
    void Menuha() override { calls.push_back("Menuha"); }
    void drawPauseBand() override { calls.push_back("pause"); }
    void closeWindow() override { calls.push_back("close"); }
    void prepareSounds() override { calls.push_back("prepareSounds"); }
    void ProvUpdate() override { calls.push_back("ProvUpdate"); }
    std::vector<std::string> calls;

  private:
    TimerSchedule& timers_;
};

class FixedRandom final : public RandomSource {
  public:
    // Always 0, so the form's random choices are the same on every run.
    int Random(int) override { return 0; }
};

void fire(TForm1& form, TimerId t) {
    switch (t) {
    case TimerId::Timer1:
        form.Timer1Timer();
        break;
    case TimerId::TimerOgr:
        form.TimerOgrTimer();
        break;
    case TimerId::Timer2:
        form.Timer2Timer();
        break;
    case TimerId::TimerMenu:
        form.TimerMenuTimer();
        break;
    }
}

TEST(WindowTimers, StartUpAndPauseFollowTheTimerRules) {
    FakeClock clock;
    TimerSchedule timers = windowTimers(clock.fn());
    RecordingHost host(timers);
    FixedRandom random;
    TForm1 form(random, host);
    auto pass = [&] { timers.dispatchDue([&](TimerId t) { fire(form, t); }); };

    // TimerMenu is switched on before FormCreate, as for a window that has just been created; even
    // after a second FormActivate, the record holds a single ProvUpdate.
    timers.setEnabled(TimerId::TimerMenu, true); // on at creation
    form.FormCreate();
    form.FormActivate();
    form.FormActivate();
    clock.now += 29ms;
    pass();
    // At 29 ms only ProvUpdate is recorded: the menu is not drawn before the start-up timer's 30
    // ms.
    EXPECT_EQ(host.calls, std::vector<std::string>{"ProvUpdate"});
    clock.now += 1ms;
    pass();
    clock.now += 1s;
    pass();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"ProvUpdate", "Menuha", "prepareSounds"}));
    EXPECT_FALSE(timers.nextDeadline()) << "the menu waits for keys with every timer off";

    std::uint16_t enter = vk::enter, escape = vk::escape;
    form.FormKeyDown(enter); // a battle
    EXPECT_TRUE(timers.enabled(TimerId::Timer1));
    EXPECT_TRUE(timers.enabled(TimerId::TimerOgr));
    clock.now += 35ms;
    host.calls.clear();
    pass();
    // With both battle timers on, 35 ms gives one Timer1 tick, which composes a frame; TimerOgr's
    // second has not come yet.
    EXPECT_EQ(host.calls, std::vector<std::string>{"composeFrame"});

    clock.now += 20ms;
    form.FormKeyDown(escape);
    EXPECT_FALSE(timers.nextDeadline());
    clock.now += 10s;
    form.FormKeyDown(enter); // resume
    const time_point resumed = clock.now;
    // Resuming after a 10 s pause restarts Timer1 from the moment of resuming and drops the 20 ms
    // it had run before the pause.
    EXPECT_EQ(*timers.nextDeadline(), resumed + 35ms);
    host.calls.clear();
    clock.now = resumed + 999ms;
    pass();
    EXPECT_EQ(form.st.clockSec, 0) << "the clock's next second is a full second after resuming";
    clock.now = resumed + 1000ms;
    pass();
    // The first TimerOgr tick after resuming moves the clock from second 0 to 4:59, so the clock
    // counts down.
    EXPECT_EQ(form.st.clockMin, 4);
    EXPECT_EQ(form.st.clockSec, 59);
}

} // namespace
} // namespace quorvane::app
