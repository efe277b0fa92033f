// Many seeded rounds with random key input; the state's invariants are checked after every
// tick and every clock second. A failure names the seed that reproduces it.
// Seeds 1 to 200 within 4 seconds by default; QUORVANE_SOAK_SEEDS and QUORVANE_SOAK_SECONDS
// widen both for a long run outside CI.
#include "rules/random.h"
#include "tests/rules/fixture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>

namespace quorvane::test {
namespace {

std::string checkInvariants(const MatchState& st) {
    std::ostringstream fault;
    int bombsOf[3] = {};
    for (int r = 0; r <= 18; ++r) {
        for (int c = 0; c <= 18; ++c) {
            const int code = st.arena[r][c];
            const int fuse = st.bombs[r][c].fuse;
            const int timer = st.fires[r][c].timer;
            const bool fixedWall =
                r == 0 || c == 0 || r == 18 || c == 18 || (r % 2 == 0 && c % 2 == 0);
            if (code != cellEmpty && code != cellWall && code != cellBrick && code != cellBomb &&
                code != cellFire && code != cellBonusBomb && code != cellBonusFire)
                fault << "unknown code " << code << " at " << r << "," << c << "; ";
            if (fixedWall != (code == cellWall))
                fault << "wall changed at " << r << "," << c << "; ";
            if (code == cellBomb && (fuse < 0 || fuse > fuseStart))
                fault << "bomb with fuse " << fuse << " at " << r << "," << c << "; ";
            if (fuse >= 1 && code != cellBomb)
                fault << "ticking fuse without a bomb at " << r << "," << c << "; ";
            if ((code == cellFire) != (timer >= 0 && timer <= 13))
                fault << "flame " << code << " with timer " << timer << " at " << r << "," << c
                      << "; ";
            if (fuse == 0 && code != cellBomb && code != cellFire)
                fault << "due bomb neither ticking nor burning at " << r << "," << c << "; ";
            if (code == cellBomb && (st.bombs[r][c].owner == 1 || st.bombs[r][c].owner == 2))
                ++bombsOf[st.bombs[r][c].owner];
        }
    }
    for (int n = 1; n <= 2; ++n) {
        const PlayerState& p = n == 1 ? st.player1 : st.player2;
        if (p.bombsOut < 0 || p.bombsOut > p.maxBombs)
            fault << "player " << n << " bombsOut " << p.bombsOut << "; ";
        if (p.bombsOut != bombsOf[n])
            fault << "player " << n << " bombsOut " << p.bombsOut << " but " << bombsOf[n]
                  << " bombs ticking; ";
        if (!p.alive)
            continue;
        if (p.x < 24 || p.x > 280 || p.y < 24 || p.y > 280 || p.x % 2 || p.y % 2)
            fault << "player " << n << " at " << p.x << "," << p.y << "; ";
        if (p.x % 16 != 8 && p.y % 16 != 8)
            fault << "player " << n << " off both centre lines; ";
        const Cell cell = cellOf(p.x, p.y);
        const int code = st.arena[cell.row][cell.col];
        if (code != cellEmpty && code != cellBomb)
            fault << "living player " << n << " on code " << code << "; ";
        if (p.frame < 0 || p.frame > 3 || p.deathTimer != -1)
            fault << "living player " << n << " frame " << p.frame << " death " << p.deathTimer
                  << "; ";
    }
    if (st.animTick < 0 || st.animTick > 9)
        fault << "animTick " << st.animTick << "; ";
    return fault.str();
}

// A positive whole number from the environment, or the fallback when the variable is unset.
long long fromEnvironment(const char* name, long long fallback, long long most) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (*end != '\0' || value < 1 || value > most) {
        ADD_FAILURE() << name << "=" << text << " is not a whole number from 1 to " << most;
        return fallback;
    }
    return value;
}

TEST(Soak, RandomRoundsKeepEveryInvariant) {
    const long long seeds = fromEnvironment("QUORVANE_SOAK_SEEDS", 200, 4294967295LL);
    const long long seconds = fromEnvironment("QUORVANE_SOAK_SECONDS", 4, 366LL * 24 * 3600);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    long long rounds = 0;
    for (long long seed = 1; seed <= seeds && std::chrono::steady_clock::now() < deadline;
         ++seed, ++rounds) {
        SystemRandom source(static_cast<std::uint32_t>(seed));
        RecordingPorts output;
        Match match(source, output, output, output);
        std::mt19937 keys(static_cast<std::uint32_t>(seed) * 7919u);
        MatchState& st = match.st;
        match.startRound();
        std::string fault = checkInvariants(st);
        int tick = 0;
        PlayerCommand inputs[2];
        while (fault.empty() && output.on(TimerId::gameTick) && tick < 20000) {
            // Each held direction flips now and then; bomb keys are pressed more often.
            for (PlayerCommand& input : inputs) {
                bool* flags[] = {&input.up, &input.down, &input.left, &input.right};
                for (bool* flag : flags)
                    if (keys() % 12 == 0)
                        *flag = !*flag;
                if (keys() % 10 == 0) {
                    input.bomb = !input.bomb;
                    input.verticalFirst = keys() % 2;
                }
            }
            match.tick(inputs[0], inputs[1]);
            ++tick;
            fault = checkInvariants(st);
            // Run the clock fast (a second every 5 ticks) so rounds reach their end.
            if (fault.empty() && tick % 5 == 0) {
                match.clockSecond();
                fault = checkInvariants(st);
            }
        }
        ASSERT_TRUE(fault.empty()) << "seed " << seed << ", tick " << tick << ": " << fault;
        ASSERT_EQ(st.screen, Screen::roundOver) << "seed " << seed << ": the round did not end";
    }
    EXPECT_GT(rounds, 10);
    if (std::getenv("QUORVANE_SOAK_SEEDS") || std::getenv("QUORVANE_SOAK_SECONDS"))
        std::printf("soak: seeds 1 to %lld kept every invariant\n", rounds);
}

} // namespace
} // namespace quorvane::test
