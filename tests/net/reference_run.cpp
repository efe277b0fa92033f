#include "tests/net/reference_run.h"

#include "game/keyboard.h"
#include "game/screens.h"
#include "app/timers.h"
#include "rules/match_random.h"
#include "tests/support/recording_ports.h"

namespace quorvane::test {

ReferenceResult referenceRun(std::uint64_t seed, int frames,
                             const std::function<net::FrameInput(int, int)>& input) {
    // The clock: 35 ms per frame, and a nanosecond more on every reading, as a real clock
    // never reads the same twice (so a timer switched on first is also due first).
    std::int64_t nanoseconds = 0;
    app::TimerSchedule timers = app::windowTimers(
        [&] { return app::TimerSchedule::time_point(std::chrono::nanoseconds(++nanoseconds)); });
    MatchRandom random(seed);
    RecordingPorts ports;
    ports.onSwitch = [&](TimerId timer, bool on) { timers.setEnabled(timer, on); };
    Screens screens({random, ports, ports, ports, ports});
    screens.openMenu();
    screens.keyDown(vk::enter);

    const std::uint16_t keys[] = {vk::escape, vk::enter, vk::f10};
    const std::uint8_t bits[] = {net::screenEscape, net::screenEnter, net::screenF10};
    for (int f = 0; f < frames && screens.st.screen != Screen::menu; ++f) {
        const net::FrameInput in1 = input(f, 1);
        const net::FrameInput in2 = input(f, 2);
        // The keys at the frame's start; once on the menu, the match is over.
        for (const net::FrameInput* in : {&in1, &in2})
            for (int k = 0; k < 3; ++k)
                if ((in->screenKeys & bits[k]) && screens.st.screen != Screen::menu)
                    screens.keyDown(keys[k]);
        if (screens.st.screen == Screen::menu)
            break;
        // The timers due at its end.
        nanoseconds += 35'000'000;
        timers.dispatchDue([&](TimerId timer) {
            if (timer == TimerId::gameTick)
                screens.match.tick(in1.command, in2.command);
            else
                screens.timerFired(timer);
        });
    }
    return ReferenceResult{screens.st, ports.cues};
}

} // namespace quorvane::test
