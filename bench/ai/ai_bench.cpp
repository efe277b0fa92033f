// The cost of the computer player's decisions on positions from real rounds, and of the
// parts each decision is made of.
#include "ai/board.h"
#include "ai/computer_player.h"
#include "ai/route.h"
#include "tools/arena/harness.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace quorvane {
namespace {

// Every tenth state of a few whole rounds between two hard computer players, busy with
// bricks, bonuses, chains and flames.
const std::vector<MatchState>& sampleStates() {
    // The states are built once, on first use, and shared by every benchmark.
    static const std::vector<MatchState> states = [] {
        std::vector<MatchState> out;
        const arena::Side hard{arena::Side::computer, ai::Level::hard};
        const arena::Side normal{arena::Side::computer, ai::Level::normal};
        // Four rounds of hard against normal are played, with seeds roundSeed(77, 0) to
        // roundSeed(77, 3), so the sample is the same on every run.
        for (std::uint64_t round = 0; round < 4; ++round)
            arena::playRound(hard, normal, arena::roundSeed(77, round),
                             [&](const MatchState& st, int tick, const PlayerCommand(&)[2],
                                 const arena::Controller* const(&)[2]) {
                                 // Only every tenth tick with both players alive is kept.
                                 if (tick % 10 == 0 && st.player1.alive && st.player2.alive)
                                     out.push_back(st);
                             });
        return out;
    }();
    return states;
}

// One decision per iteration, walking through the sampled states in order.
void decide(benchmark::State& state, ai::Level level) {
    const std::vector<MatchState>& states = sampleStates();
    // Each benchmark decides as player 1, with seed 1.
    auto player = std::make_unique<ai::ComputerPlayer>(1, level, 1);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(player->decide(states[i]));
        // When the states run out, the walk wraps to the first one.
        if (++i == states.size())
            i = 0;
    }
    // Reports how many distinct states the decision times cover.
    state.counters["states"] = static_cast<double>(states.size());
}

void BM_DecideEasy(benchmark::State& state) {
    decide(state, ai::Level::easy);
}
void BM_DecideNormal(benchmark::State& state) {
    decide(state, ai::Level::normal);
}
void BM_DecideHard(benchmark::State& state) {
    decide(state, ai::Level::hard);
}

void BM_Forecast(benchmark::State& state) {
    const std::vector<MatchState>& states = sampleStates();
    std::vector<ai::Board> boards;
    // Boards are read before the timed loop, so only compute() and quietAt() are measured.
    for (const MatchState& st : states)
        boards.push_back(ai::Board::read(st));
    auto forecast = std::make_unique<ai::Forecast>();
    std::size_t i = 0;
    for (auto _ : state) {
        forecast->compute(boards[i]);
        benchmark::DoNotOptimize(forecast->quietAt());
        if (++i == boards.size())
            i = 0;
    }
}

void BM_Route(benchmark::State& state) {
    const std::vector<MatchState>& states = sampleStates();
    std::vector<ai::Board> boards;
    // Forecasts are computed before the loop, so each iteration measures routing alone.
    std::vector<ai::Forecast> forecasts(states.size());
    for (std::size_t k = 0; k < states.size(); ++k) {
        boards.push_back(ai::Board::read(states[k]));
        forecasts[k].compute(boards[k]);
    }
    auto router = std::make_unique<ai::Router>();
    std::size_t i = 0;
    for (auto _ : state) {
        // Routes are run from player 1's position in each sampled state.
        router->run(boards[i], forecasts[i], states[i].player1.x, states[i].player1.y);
        benchmark::DoNotOptimize(router->settledCount());
        if (++i == boards.size())
            i = 0;
    }
}

BENCHMARK(BM_DecideEasy);
BENCHMARK(BM_DecideNormal);
BENCHMARK(BM_DecideHard);
BENCHMARK(BM_Forecast);
BENCHMARK(BM_Route);

} // namespace
} // namespace quorvane

BENCHMARK_MAIN();
