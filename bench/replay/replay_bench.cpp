// What recording costs a tick: the same battle ticked through the screens alone, through the
// replay recorder into memory, and through the recorder into a replay file. A round-clock
// second every 28 ticks, as in the game, carries the recorder's write. Two battles: a busy
// one (bursts, burning bricks and their bonus draws in most ticks) and a quiet one (both
// players walking, nothing else).
#include "game/screens.h"
#include "replay/replay_folder.h"
#include "replay/replay_recorder.h"
#include "rules/random.h"
#include "tests/support/busy_arena.h"
#include "tests/support/recording_ports.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace quorvane {
namespace {

class NullSink final : public ReplaySink {
  public:
    bool open(std::time_t) override { return true; }
    bool write(std::string_view lines) override {
        bytes += lines.size();
        return true;
    }
    void close() override {}
    std::size_t bytes = 0;
};

// A busy battle: bricks where the walk put them, 24 bombs with staggered fuses, a row of
// flames, both players walking and bombing (the rules benchmark's round, reached through
// the menu's Enter and the players' keys, which go to the screens straight as the window's
// controls do).
template <typename Events> MatchState battle(Events& events, Screens& screens, bool busy) {
    events.screenKeyDown(vk::enter);
    MatchState& st = screens.st;
    if (!busy) {
        screens.keyDown(defaultKeys1.right);
        screens.keyDown(defaultKeys2.left);
        return st;
    }
    test::fillBusyArena(st);
    for (std::uint16_t key : {defaultKeys1.right, defaultKeys1.down, defaultKeys1.bomb,
                              defaultKeys2.left, defaultKeys2.up, defaultKeys2.bomb})
        screens.keyDown(key);
    st.roundStarting = false;
    return st;
}

// The window's events straight to the screens.
struct Direct {
    Screens& screens;
    void screenKeyDown(std::uint16_t key) { screens.screenKeyDown(key); }
    void timerFired(TimerId timer) { screens.timerFired(timer); }
};

template <typename Events>
void tickBattle(benchmark::State& state, Events& events, Screens& screens) {
    const MatchState start = battle(events, screens, state.range(0) != 0);
    int ticks = 0;
    for (auto _ : state) {
        events.timerFired(TimerId::gameTick);
        if (ticks % 28 == 27)
            events.timerFired(TimerId::roundClock);
        // Every 86 ticks, start again from the first state so every fuse is still live. The
        // copy (some 13 kB, every variant alike) is timed: pausing the timer would cost more.
        if (++ticks == 86) {
            screens.st = start;
            ticks = 0;
        }
        benchmark::DoNotOptimize(screens.st.arena);
    }
}

void BM_TickUnrecorded(benchmark::State& state) {
    SystemRandom random(42);
    test::RecordingPorts window;
    Screens screens({random, window, window, window, window});
    screens.openMenu();
    Direct direct{screens};
    tickBattle(state, direct, screens);
}
BENCHMARK(BM_TickUnrecorded)->ArgName("busy")->Arg(1)->Arg(0);

void BM_TickRecordedToMemory(benchmark::State& state) {
    SystemRandom random(42);
    test::RecordingPorts window;
    NullSink sink;
    ReplayRecorder recorder({random, window, window, window, window}, sink);
    Screens screens(recorder.ports());
    recorder.attach(screens);
    screens.openMenu();
    tickBattle(state, recorder, screens);
    if (!recorder.recording())
        state.SkipWithError("the recording stopped");
    state.counters["bytes/tick"] =
        benchmark::Counter(static_cast<double>(sink.bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TickRecordedToMemory)->ArgName("busy")->Arg(1)->Arg(0);

void BM_TickRecordedToFile(benchmark::State& state) {
    char pattern[] = "/tmp/quorvane-bench-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    std::ostringstream told;
    {
        SystemRandom random(42);
        test::RecordingPorts window;
        ReplayFiles files(folder.string(), told);
        ReplayRecorder recorder({random, window, window, window, window}, files);
        Screens screens(recorder.ports());
        recorder.attach(screens);
        screens.openMenu();
        tickBattle(state, recorder, screens);
        if (!recorder.recording())
            state.SkipWithError(("the recording stopped: " + told.str()).c_str());
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_TickRecordedToFile)->ArgName("busy")->Arg(1)->Arg(0);

} // namespace
} // namespace quorvane

BENCHMARK_MAIN();
