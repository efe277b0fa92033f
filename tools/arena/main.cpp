// quorvane-arena: plays seeded rounds between two controllers and reports how each side did.
#include "tools/arena/harness.h"
#include "tools/arena/options.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace quorvane;

void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: quorvane-arena --p1 SIDE --p2 SIDE --rounds N --seed S [--jobs J]\n"
                 "  N: 1 to 1000000 rounds; J: 1 to 64 threads.\n"
                 "  SIDE: easy, normal, hard (the computer player), idle (never moves) or\n"
                 "        walker (walks and drops bombs at random)\n"
                 "  Round i is dealt from S and i alone, so the figures do not depend on J.\n"
                 "  A death counts as by a side's own bomb when the flame that killed was lit\n"
                 "  in a tick in which a bomb of that side burst (a chain's flames belong to\n"
                 "  every owner among its bombs).\n"
                 "  --list prints one line per round: winner, length, how each side died.\n"
                 "  --show I plays round I alone and prints the arena after each of the last K\n"
                 "  ticks (default 40, --ticks K) before the first death, or the round's end.\n");
}

// Letters in the order U, D, L, R, B; a command with none of them prints "-".
std::string keys(const PlayerCommand& c) {
    std::string text;
    if (c.up)
        text += 'U';
    if (c.down)
        text += 'D';
    if (c.left)
        text += 'L';
    if (c.right)
        text += 'R';
    if (c.bomb)
        text += 'B';
    return text.empty() ? "-" : text;
}

// Keeps at most count frames, dropping the oldest: with count 40, pushing the 41st frame erases
// the first. Frames stop after the first tick in which either player is dead, so the last kept
// frame shows that death; without a death they run to the round's end.
int showRound(const arena::Side (&sides)[2], std::uint64_t seed, long long index, int count) {
    std::vector<std::string> frames;
    bool deathSeen = false;
    const arena::RoundResult result = arena::playRound(
        sides[0], sides[1], arena::roundSeed(seed, static_cast<std::uint64_t>(index)),
        [&](const MatchState& st, int tick, const PlayerCommand(&commands)[2],
            const arena::Controller* const(&controllers)[2]) {
            if (deathSeen)
                return;
            std::string frame = "tick " + std::to_string(tick) + "  p1 " + keys(commands[0]) +
                                "  p2 " + keys(commands[1]) + "  p1 " + controllers[0]->note() +
                                "  p2 " + controllers[1]->note() + "\n" + arena::picture(st);
            frames.push_back(std::move(frame));
            if (static_cast<int>(frames.size()) > count)
                frames.erase(frames.begin());
            deathSeen = !st.player1.alive || !st.player2.alive;
        });
    for (const std::string& f : frames)
        std::printf("%s\n", f.c_str());
    std::printf("winner %d after %d ticks\n", result.winner, result.ticks);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    arena::Options options;
    std::string error;
    // Bad options print the error and usage and exit with 2.
    if (!arena::parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "quorvane-arena: %s\n", error.c_str());
        usage(stderr);
        return 2;
    }
    if (options.help) {
        usage(stdout);
        return 0;
    }
    const arena::Side(&sides)[2] = options.sides;
    const std::uint64_t seed = options.seed;
    const long long rounds = options.rounds;
    const int jobs = options.jobs;
    const long long show = options.show;
    const int showTicks = options.showTicks;
    const bool list = options.list;
    // --show plays only that round and prints no totals.
    if (show >= 0)
        return showRound(sides, seed, show, showTicks);

    // Each index is written by exactly one thread, since the atomic next++ hands every index out
    // once; with seeds depending only on i, the results match for any job count.
    std::vector<arena::RoundResult> results(static_cast<std::size_t>(rounds));
    std::atomic<long long> next{0};
    auto work = [&] {
        for (long long i = next++; i < rounds; i = next++)
            results[static_cast<std::size_t>(i)] = arena::playRound(
                sides[0], sides[1], arena::roundSeed(seed, static_cast<std::uint64_t>(i)));
    };
    std::vector<std::thread> threads;
    // The main thread also runs work, so jobs - 1 extra threads are started.
    for (int j = 1; j < jobs; ++j)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();

    if (list) {
        for (std::size_t i = 0; i < results.size(); ++i) {
            const arena::RoundResult& r = results[i];
            // A death with neither flag set, such as one on a flame credited to no owner, prints
            // plain died.
            auto death = [](const arena::SideResult& s) {
                return !s.died                    ? "lives"
                       : s.ownBomb && s.otherBomb ? "died-both"
                       : s.ownBomb                ? "died-own"
                       : s.otherBomb              ? "died-other"
                                                  : "died";
            };
            std::printf("round %zu winner %d ticks %d p1 %s p2 %s slowest %.0f/%.0f us at %d/%d\n",
                        i, r.winner, r.ticks, death(r.side[0]), death(r.side[1]),
                        r.side[0].worstNanos / 1000, r.side[1].worstNanos / 1000,
                        r.side[0].worstTick, r.side[1].worstTick);
        }
    }
    // Indexed by winner, so wins[0] counts draws.
    long long wins[3] = {0, 0, 0};
    long long ticks = 0;
    int longest = 0;
    int longestWin[2] = {0, 0};
    struct Totals {
        long long deaths = 0, own = 0, other = 0, decisions = 0;
        double nanos = 0, worst = 0;
    } totals[2];
    for (const arena::RoundResult& r : results) {
        ++wins[r.winner];
        ticks += r.ticks;
        longest = std::max(longest, r.ticks);
        if (r.winner != 0)
            longestWin[r.winner - 1] = std::max(longestWin[r.winner - 1], r.ticks);
        for (int k = 0; k < 2; ++k) {
            const arena::SideResult& s = r.side[k];
            Totals& t = totals[k];
            // Each bool adds 0 or 1.
            t.deaths += s.died;
            t.own += s.ownBomb;
            t.other += s.otherBomb;
            t.decisions += s.decisions;
            t.nanos += s.decisionNanos;
            t.worst = std::max(t.worst, s.worstNanos);
        }
    }
    const double n = static_cast<double>(rounds);
    // Converts ticks to seconds at 35 ms per tick: 1000 ticks is 35.0 s.
    auto seconds = [](double t) { return t * 0.035; };
    std::printf("rounds %lld  seed %llu  jobs %d\n", rounds, static_cast<unsigned long long>(seed),
                jobs);
    std::printf("round length: mean %.1f s, longest %.1f s\n", seconds(ticks / n),
                seconds(longest));
    std::printf("%-4s %-7s %9s %7s %7s %7s %9s %9s %11s %10s\n", "side", "player", "won", "won%",
                "draws", "deaths", "own-bomb", "own-bomb%", "mean-us", "worst-us");
    for (int k = 0; k < 2; ++k) {
        const Totals& t = totals[k];
        // The draws column repeats wins[0] on both rows; own-bomb% is taken over all rounds, not
        // over deaths; mean-us divides total nanoseconds by decisions and shows 0 when there were
        // none.
        std::printf("p%-3d %-7s %9lld %6.1f%% %7lld %7lld %9lld %8.1f%% %11.2f %10.1f\n", k + 1,
                    sides[k].name().c_str(), wins[k + 1], 100.0 * wins[k + 1] / n, wins[0],
                    t.deaths, t.own, 100.0 * t.own / n,
                    t.decisions ? t.nanos / t.decisions / 1000.0 : 0.0, t.worst / 1000.0);
    }
    // A side that never won shows 0.0 s.
    std::printf("longest won round: p1 %.1f s, p2 %.1f s\n", seconds(longestWin[0]),
                seconds(longestWin[1]));
    return 0;
}
