/*
 * Tests the window's timer schedule on a fake clock the test moves by hand. A timer switched on
 * first fires a full interval after the switch, then at most once per dispatchDue pass however
 * late the pass is, with later deadlines kept on the grid counted from the switch. The intervals
 * seen are 35 ms for gameTick, 1 s for roundClock and 1 ms for startup. Handlers of one pass run
 * in deadline order and see switches made by the handlers before them. The last test stacks
 * Screens on top, with RecordingPorts feeding its timer switches back into the schedule.
 */
#include "game/screens.h"
#include "app/timers.h"
#include "tests/support/recording_ports.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quorvane::app {
namespace {

using namespace std::chrono_literals;
using time_point = TimerSchedule::time_point;

// The Clock from fn() captures this, so the FakeClock must outlive the schedule, and every change
// to now is seen on the schedule's next reading.
struct FakeClock {
    time_point now{1h};
    TimerSchedule::Clock fn() {
        return [this] { return now; };
    }
};

// Collects the ids fired by one dispatchDue pass, in the order they fired.
std::vector<TimerId> runDue(TimerSchedule& timers) {
    std::vector<TimerId> fired;
    timers.dispatchDue([&](TimerId t) { fired.push_back(t); });
    return fired;
}

TEST(TimerSchedule, FirstEventComesOneFullIntervalAfterSwitchingOn) {
    FakeClock clock;
    TimerSchedule timers = windowTimers(clock.fn());
    EXPECT_FALSE(timers.nextDeadline());
    timers.setEnabled(TimerId::gameTick, true);
    const time_point on = clock.now;
    ASSERT_TRUE(timers.nextDeadline());
    EXPECT_EQ(*timers.nextDeadline(), on + 35ms);

    // One microsecond short of the deadline nothing fires; exactly on it, the tick does.
    clock.now = on + 34ms + 999us;
    EXPECT_TRUE(runDue(timers).empty());
    clock.now = on + 35ms;
    EXPECT_EQ(runDue(timers), std::vector<TimerId>{TimerId::gameTick});
    EXPECT_TRUE(runDue(timers).empty()) << "one event per interval";
    EXPECT_EQ(*timers.nextDeadline(), on + 70ms);
}

TEST(TimerSchedule, SwitchingOffDiscardsTheIntervalAndSwitchingOnStartsAnew) {
    FakeClock clock;
    TimerSchedule timers = windowTimers(clock.fn());
    timers.setEnabled(TimerId::roundClock, true);
    // Switched off 900 ms into its second, then on again 500 ms later: the next deadline is 1000
    // ms from the new switch, not the 100 ms that was left.
    clock.now += 900ms;
    timers.setEnabled(TimerId::roundClock, false);
    EXPECT_FALSE(timers.nextDeadline());
    clock.now += 500ms;
    EXPECT_TRUE(runDue(timers).empty()) << "an off timer never fires";
    timers.setEnabled(TimerId::roundClock, true);
    EXPECT_EQ(*timers.nextDeadline(), clock.now + 1000ms) << "a full second after the switch";
}

TEST(TimerSchedule, SwitchingToTheSameStateChangesNothing) {
    FakeClock clock;
    TimerSchedule timers = windowTimers(clock.fn());
    timers.setEnabled(TimerId::gameTick, true);
    const time_point due = *timers.nextDeadline();
    clock.now += 20ms;
    // Switching on a timer that is already on keeps its deadline, and switching off one that is
    // off leaves the others alone.
    timers.setEnabled(TimerId::gameTick, true);
    EXPECT_EQ(*timers.nextDeadline(), due);
    timers.setEnabled(TimerId::startup, false);
    EXPECT_EQ(*timers.nextDeadline(), due);
    EXPECT_FALSE(timers.enabled(TimerId::startup));
}

TEST(TimerSchedule, ALateEventIsNotMadeUpForAndThePhaseIsKept) {
    FakeClock clock;
    TimerSchedule timers = windowTimers(clock.fn());
    timers.setEnabled(TimerId::gameTick, true);
    const time_point on = clock.now;
    // The loop was held up for five and a half intervals: one event, not five.
    clock.now = on + 35ms * 5 + 17ms;
    EXPECT_EQ(runDue(timers).size(), 1u);
    // now is on + 192 ms, so the next grid point is on + 210 ms, six intervals from the switch.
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
    timers.setEnabled(TimerId::gameTick, true);
    const time_point on = clock.now;
    // A fixed seed makes the jitter the same on every run.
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
    EXPECT_EQ(ticks, static_cast<int>((last - on) / 35ms));
}

TEST(TimerSchedule, AHandlerSeesWhatTheHandlersBeforeItSwitched) {
    FakeClock clock;
    TimerSchedule timers = windowTimers(clock.fn());
    timers.setEnabled(TimerId::roundClock, true);
    clock.now += 980ms;
    // The round clock is due at 1000 ms and the tick at 980 + 35 = 1015 ms, so the round clock
    // comes first.
    timers.setEnabled(TimerId::gameTick, true); // due 15 ms after the round clock
    clock.now += 2s;                            // both overdue
    std::vector<TimerId> fired;
    timers.dispatchDue([&](TimerId t) {
        fired.push_back(t);
        if (t == TimerId::roundClock) // the round result stops the tick
            timers.setEnabled(TimerId::gameTick, false);
    });
    // The tick was overdue when the pass began, but the round clock's handler switched it off
    // first, so it does not fire.
    EXPECT_EQ(fired, std::vector<TimerId>{TimerId::roundClock});

    // A handler that switches its own timer off and on again starts a full interval.
    fired.clear();
    timers.setEnabled(TimerId::roundClock, false);
    timers.setEnabled(TimerId::gameTick, true);
    clock.now += 35ms;
    timers.dispatchDue([&](TimerId t) {
        fired.push_back(t);
        timers.setEnabled(t, false);
        timers.setEnabled(t, true);
    });
    EXPECT_EQ(fired.size(), 1u);
    // The handler's off-and-on restarts the interval from the moment of dispatch, not from the old
    // grid.
    EXPECT_EQ(*timers.nextDeadline(), clock.now + 35ms);
}

// The window's start-up with the screens on top: the start-up timer fires once, a millisecond
// after creation, drawing the menu before the sounds; a resumed battle ticks a full interval later.

class FixedRandom final : public RandomSource {
  public:
    // Always draws 0, so the screens' random choices are the same on every run.
    int draw(int) override { return 0; }
};

TEST(WindowTimers, StartUpAndPauseFollowTheTimerRules) {
    FakeClock clock;
    TimerSchedule timers = windowTimers(clock.fn());
    test::RecordingPorts host;
    host.recordFrames = true;
    // The screens switch timers through their ports; this hook passes each switch on to the
    // schedule, so the test sees what the screens ask for.
    host.onSwitch = [&](TimerId t, bool on) { timers.setEnabled(t, on); };
    FixedRandom random;
    // The one RecordingPorts object fills all four port roles.
    Screens screens({random, host, host, host, host});
    auto pass = [&] { timers.dispatchDue([&](TimerId t) { screens.timerFired(t); }); };

    timers.setEnabled(TimerId::startup, true); // on at creation
    screens.openMenu();
    screens.windowActivated();
    screens.windowActivated();
    // Before the 1 ms start-up timer is due, the only call recorded is checkForUpdate.
    pass();
    EXPECT_EQ(host.calls, std::vector<std::string>{"checkForUpdate"});
    clock.now += 1ms;
    pass();
    clock.now += 1s;
    pass();
    // The start-up timer switches itself off, then draws the menu, then prepares the sounds. A
    // second later nothing more has happened, so it fired once.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"checkForUpdate", "off startup",
                                                    "drawMenuOrHelp", "prepareSounds"}));
    EXPECT_FALSE(timers.nextDeadline()) << "the menu waits for keys with every timer off";

    std::uint16_t enter = vk::enter, escape = vk::escape;
    // Enter on the menu starts a battle, which switches on both the tick and the round clock.
    screens.keyDown(enter); // a battle
    EXPECT_TRUE(timers.enabled(TimerId::gameTick));
    EXPECT_TRUE(timers.enabled(TimerId::roundClock));
    clock.now += 35ms;
    host.calls.clear();
    pass();
    EXPECT_EQ(host.calls, std::vector<std::string>{"composeFrame"});

    clock.now += 20ms;
    // Esc pauses, switching every timer off.
    screens.keyDown(escape);
    EXPECT_FALSE(timers.nextDeadline());
    clock.now += 10s;
    // After ten seconds paused, Enter resumes, and the tick restarts a full 35 ms later rather
    // than at once.
    screens.keyDown(enter); // resume
    const time_point resumed = clock.now;
    EXPECT_EQ(*timers.nextDeadline(), resumed + 35ms);
    host.calls.clear();
    clock.now = resumed + 999ms;
    pass();
    EXPECT_EQ(screens.st.clockSec, 0) << "the clock's next second is a full second after resuming";
    clock.now = resumed + 1000ms;
    pass();
    // At a full second after resuming, the clock steps down from 5:00 to 4:59.
    EXPECT_EQ(screens.st.clockMin, 4);
    EXPECT_EQ(screens.st.clockSec, 59);
}

} // namespace
} // namespace quorvane::app
