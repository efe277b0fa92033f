// The cost of one game tick in a busy round, and of dealing a round.
#include "rules/random.h"
#include "rules/rules.h"
#include "tests/support/busy_arena.h"
#include "tests/support/recording_ports.h"

#include <benchmark/benchmark.h>

namespace quorvane {
namespace {

// A busy round: bricks everywhere the walk put them, 24 bombs with staggered fuses (a few
// of them bursting and chaining in every stretch of ticks), flames across the arena, and
// both players walking. Players are kept alive so the bombs keep coming.
struct BusyRound {
    MatchState state;
    PlayerCommand input1, input2;
};

BusyRound busyRound(Match& match) {
    PlayerCommand input1, input2;
    match.startRound();
    MatchState& st = match.st;
    test::fillBusyArena(st);
    input1.right = input1.down = input1.bomb = true;
    input2.left = input2.up = input2.bomb = true;
    st.roundStarting = false;
    return {st, input1, input2};
}

void BM_TickBusyRound(benchmark::State& state) {
    SystemRandom random(42);
    test::RecordingPorts output;
    Match match(random, output, output, output);
    const BusyRound start = busyRound(match);
    int ticks = 0;
    for (auto _ : state) {
        match.tick(start.input1, start.input2);
        // Every 86 ticks, start again from the busy state so every fuse is still live.
        if (++ticks == 86) {
            state.PauseTiming();
            match.st = start.state;
            output.cues.clear();
            ticks = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(match.st.arena);
    }
}
BENCHMARK(BM_TickBusyRound);

void BM_StartRound(benchmark::State& state) {
    SystemRandom random(42);
    test::RecordingPorts output;
    Match match(random, output, output, output);
    for (auto _ : state) {
        match.startRound();
        benchmark::DoNotOptimize(match.st.arena);
    }
}
BENCHMARK(BM_StartRound);

} // namespace
} // namespace quorvane

BENCHMARK_MAIN();
