// The cost of one game tick in a busy round, and of dealing a round.
#include "random.h"
#include "rules.h"

#include <benchmark/benchmark.h>

namespace quorvane {
namespace {

class NullOutput final : public RulesOutput {
  public:
    void Plaing(int) override {}
    void switchTimer(TimerId, bool) override {}
    void drawHeader() override {}
    void composeFrame() override {}
    void drawRoundBanner(int) override {}
};

// A busy round: bricks everywhere the walk put them, 24 bombs with staggered fuses (a few
// of them bursting and chaining in every stretch of ticks), flames across the arena, and
// both players walking. Players are kept alive so the bombs keep coming.
MatchState busyRound(Match& match) {
    match.StartBattle();
    MatchState& st = match.st;
    int placed = 0;
    for (int r = 1; r <= 17 && placed < 24; r += 2) {
        for (int c = 3; c <= 15 && placed < 24; c += 4) {
            st.arena[r][c] = cellBomb;
            st.bombs[r][c] = BombSlot{(placed * 7) % 86, 3, 1 + placed % 2};
            ++placed;
        }
    }
    for (int c = 1; c <= 17; ++c) {
        if (st.arena[9][c] == cellEmpty) {
            st.arena[9][c] = cellFire;
            st.fires[9][c] = FireSlot{c % 14, pieceHorizontal, bonusNone};
        }
    }
    st.player1.maxBombs = st.player2.maxBombs = 100;
    st.player1.bombsOut = st.player2.bombsOut = 12;
    st.player1.keyRight = st.player1.keyDown = st.player1.keyBomb = true;
    st.player2.keyLeft = st.player2.keyUp = st.player2.keyBomb = true;
    st.roundStarting = false;
    return st;
}

void BM_TickBusyRound(benchmark::State& state) {
    SystemRandom random(42);
    NullOutput output;
    Match match(random, output);
    const MatchState start = busyRound(match);
    int ticks = 0;
    for (auto _ : state) {
        match.Timer1Timer();
        // Every 86 ticks, start again from the busy state so every fuse is still live.
        if (++ticks == 86) {
            state.PauseTiming();
            match.st = start;
            ticks = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(match.st.arena);
    }
}
BENCHMARK(BM_TickBusyRound);

void BM_StartBattle(benchmark::State& state) {
    SystemRandom random(42);
    NullOutput output;
    Match match(random, output);
    for (auto _ : state) {
        match.StartBattle();
        benchmark::DoNotOptimize(match.st.arena);
    }
}
BENCHMARK(BM_StartBattle);

} // namespace
} // namespace quorvane

BENCHMARK_MAIN();
