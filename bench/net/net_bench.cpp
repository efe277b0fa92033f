// The cost of online play's work per frame: a rollback of 15 frames (the most a session plays
// past the other side's input) through the whole session, the same on a busy arena at the
// level of the online match, a saved state and the state's hash.
#include "game/no_output.h"
#include "net/frame_input.h"
#include "net/online_game.h"
#include "net/online_match.h"
#include "net/protocol.h"
#include "net/rollback_session.h"
#include "tests/support/busy_arena.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace quorvane::net {
namespace {

using namespace std::chrono_literals;

// Counts the bytes the session sends, and sends nothing.
class CountedSends final : public PacketSender {
  public:
    void sendPacket(std::span<const std::uint8_t> bytes) override { sent += bytes.size(); }
    std::size_t sent = 0;
};

FrameInput walking(int frame) {
    FrameInput in;
    switch (frame / 3 % 4) {
    case 0:
        in.command.right = true;
        break;
    case 1:
        in.command.down = in.command.verticalFirst = true;
        break;
    case 2:
        in.command.left = true;
        break;
    default:
        in.command.up = in.command.verticalFirst = true;
        break;
    }
    in.command.bomb = frame % 40 == 0;
    return in;
}

// The other side's input: it differs from the frame before in every frame (the bomb key goes
// down and up), so the guess, the frame before repeated, is wrong from the first frame on.
FrameInput restless(int frame) {
    FrameInput in = walking(frame);
    in.command.bomb = frame % 2 == 0;
    return in;
}

// One iteration: the session has played 15 frames on guesses; the other side's inputs for them
// come, all different from the guesses; the timed update restores the state before the first,
// plays the 15 frames again, and plays the new frame that has fallen due.
void BM_SessionRollback15Frames(benchmark::State& state) {
    NoOutput quiet;
    CountedSends sends;
    SessionConfig config;
    config.inputDelay = 0;
    config.heldBits = heldRecordBits;
    OnlineMatch game(quiet, quiet);
    game.begin(42);
    RollbackSession session(config, game, sends);
    Time now{};
    session.start(now);
    int known = 0; // the other side's inputs sent so far
    for (auto _ : state) {
        state.PauseTiming();
        while (session.frame() < known + maxPrediction) {
            now += 35ms;
            session.update(now, packInput(walking(session.frame())));
            game.present();
        }
        Inputs remote;
        remote.firstFrame = static_cast<std::uint32_t>(known);
        remote.count = maxPrediction;
        for (int i = 0; i < maxPrediction; ++i)
            remote.inputs[static_cast<std::size_t>(i)] = packInput(restless(known + i));
        remote.received = static_cast<std::uint32_t>(session.frame());
        remote.frame = static_cast<std::uint32_t>(known + maxPrediction);
        session.receive(encode(remote), now);
        known += maxPrediction;
        now += 35ms;
        state.ResumeTiming();
        session.update(now, packInput(walking(session.frame())));
        game.present();
    }
    if (session.stats().rollbackLengths[maxPrediction] != static_cast<int>(state.iterations()))
        state.SkipWithError("not every rollback was 15 frames long");
    state.counters["rollbacks"] = session.stats().rollbacks;
}
BENCHMARK(BM_SessionRollback15Frames)->Unit(benchmark::kMicrosecond);

// The busy round of the rules' benchmark: 24 bombs on staggered fuses, flames across the arena,
// both players walking and bombing.
OnlineState busyRound() {
    OnlineGame game(42);
    OnlineState s;
    game.save(s);
    MatchState& st = s.match;
    test::fillBusyArena(st);
    st.roundStarting = false;
    return s;
}

// What a rollback does on the online match alone: a restore, then 15 frames, each saved first.
void BM_ReplayBusy15Frames(benchmark::State& state) {
    OnlineGame game(42);
    const OnlineState start = busyRound();
    OnlineState saves[maxPrediction];
    int offset = 0;
    for (auto _ : state) {
        game.load(start);
        for (int f = 0; f < maxPrediction; ++f) {
            game.save(saves[f]);
            game.step(walking(offset + f), walking(offset + f + 7));
        }
        offset = (offset + 1) % 86;
        benchmark::DoNotOptimize(saves);
    }
}
BENCHMARK(BM_ReplayBusy15Frames)->Unit(benchmark::kMicrosecond);

// Walking about without bombs: the round goes on, and every frame is drawn.
FrameInput strolling(int frame) {
    FrameInput in = walking(frame);
    in.command.bomb = false;
    return in;
}

// One drawn frame of an online match as the window gets it: the other side's input for the
// frame has come (as the guess had it, so nothing is played again), the update plays the frame
// and sends, and the match has it drawn from its own state (the window's painter, left out
// here, draws that state by reference).
class CountedDrawing final : public NoOutput {
  public:
    void composeFrame() override { ++frames; }
    std::int64_t frames = 0;
};

void BM_DrawnFrame(benchmark::State& state) {
    constexpr int framesPerMatch = 2000;
    NoOutput quiet;
    CountedSends sends;
    CountedDrawing drawing;
    SessionConfig config;
    config.heldBits = heldRecordBits;
    std::unique_ptr<OnlineMatch> game;
    std::unique_ptr<RollbackSession> session;
    Time now{};
    int f = framesPerMatch;
    for (auto _ : state) {
        if (f == framesPerMatch) {
            state.PauseTiming();
            session.reset();
            game = std::make_unique<OnlineMatch>(quiet, drawing);
            game->begin(42);
            session = std::make_unique<RollbackSession>(config, *game, sends);
            session->start(now);
            f = 0;
            state.ResumeTiming();
        }
        Inputs remote;
        remote.firstFrame = static_cast<std::uint32_t>(f);
        remote.count = 1;
        remote.received = static_cast<std::uint32_t>(f);
        remote.frame = static_cast<std::uint32_t>(f);
        session->receive(encode(remote), now);
        session->update(now, packInput(strolling(f)));
        if (!session->ended())
            game->present();
        now += 35ms;
        ++f;
    }
    state.counters["drawn"] =
        benchmark::Counter(static_cast<double>(drawing.frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DrawnFrame)->Unit(benchmark::kMicrosecond);

void BM_SaveState(benchmark::State& state) {
    OnlineGame game(42);
    OnlineState s;
    for (auto _ : state) {
        game.save(s);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_SaveState);

void BM_HashState(benchmark::State& state) {
    const OnlineState s = busyRound();
    for (auto _ : state)
        benchmark::DoNotOptimize(hashState(s));
}
BENCHMARK(BM_HashState);

void BM_DecodeInputs(benchmark::State& state) {
    Inputs m;
    m.count = 6;
    m.firstFrame = 1000;
    const std::vector<std::uint8_t> bytes = encode(m);
    for (auto _ : state)
        benchmark::DoNotOptimize(decode(bytes));
}
BENCHMARK(BM_DecodeInputs);

} // namespace
} // namespace quorvane::net

BENCHMARK_MAIN();
