// The forecast against the rules themselves: whatever the bombs and flames, each cell
// burns in exactly the ticks the forecast names.
#include "ai/board.h"
#include "ai/rng.h"
#include "rules/rules.h"
#include "tests/ai/position.h"
#include "tests/support/recording_ports.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::test {
namespace {

using ai::Board;
using ai::cellAt;
using ai::Forecast;
using ai::kNever;

// Draws from a seeded sequence; bricks then hide bonuses now and then.
class SeededRandom final : public RandomSource {
  public:
    explicit SeededRandom(std::uint64_t seed) : rng_(seed) {}
    int draw(int n) override { return n <= 1 ? 0 : rng_.below(n); }

  private:
    ai::Rng rng_;
};

// Runs the rules forward with nobody pressing a key and checks every cell in every tick
// against the forecast; also that a cell first becomes walkable in the forecast's tick.
void expectForecastHolds(const MatchState& start, std::uint64_t seed, const std::string& what) {
    SeededRandom random(seed);
    test::RecordingPorts output;
    Match match(random, output, output, output);
    match.st = start;
    // Keep the players out of the tables' way: deaths do not change bombs or flames, but
    // keep them alive so nothing else differs.
    Forecast forecast;
    const Board board = Board::read(start);
    forecast.compute(board);
    int walkableSince[ai::kCells];
    for (int i = 0; i < ai::kCells; ++i)
        walkableSince[i] = ai::walkable(board.tile[i]) ? 0 : kNever;
    for (int tick = 1; tick <= forecast.quietAt() + 20; ++tick) {
        match.runFusePass();
        match.runFlamePass();
        for (int r = 0; r < 19; ++r)
            for (int c = 0; c < 19; ++c) {
                const int i = cellAt(r, c);
                const bool burning = match.st.arena[r][c] == cellFire;
                ASSERT_EQ(burning, forecast.burningAt(i, tick))
                    << what << ": cell " << r << "," << c << " tick " << tick;
                if (walkableSince[i] == kNever && passable(match.st.arena[r][c]))
                    walkableSince[i] = tick;
            }
    }
    for (int r = 0; r < 19; ++r)
        for (int c = 0; c < 19; ++c)
            EXPECT_EQ(walkableSince[cellAt(r, c)], forecast.openAt(cellAt(r, c)))
                << what << ": cell " << r << "," << c;
}

// A random arena with bricks and bombs, run some ticks by the rules so it holds flames,
// chained bombs waiting for their second burst and burning bricks too.
MatchState randomScene(std::uint64_t seed) {
    ai::Rng rng(seed);
    Position p;
    MatchState& st = p.st;
    for (int r = 1; r < 18; ++r)
        for (int c = 1; c < 18; ++c)
            if (st.arena[r][c] == cellEmpty && rng.below(100) < 35)
                st.arena[r][c] = cellBrick;
    const int bombs = 2 + rng.below(14);
    for (int k = 0; k < bombs; ++k) {
        const int r = 1 + rng.below(17);
        const int c = 1 + rng.below(17);
        if (st.arena[r][c] == cellWall)
            continue;
        p.bomb(r, c, rng.below(fuseStart + 1), 1 + rng.below(6), 1 + rng.below(2));
    }
    SeededRandom random(seed ^ 0xABCDEF);
    test::RecordingPorts output;
    Match match(random, output, output, output);
    match.st = st;
    const int ticks = rng.below(60);
    for (int t = 0; t < ticks; ++t) {
        match.runFusePass();
        match.runFlamePass();
    }
    return match.st;
}

TEST(Forecast, AgreesWithTheRulesInRandomScenes) {
    for (std::uint64_t seed = 1; seed <= 400; ++seed)
        expectForecastHolds(randomScene(seed), seed, "scene " + std::to_string(seed));
}

struct Scene {
    const char* name;
    Position position;
};

// Small scenes, each for one of the rules' turns.
const Scene scenes[] = {
    {"lone bomb in the open", Position({"", "", "", "", "", "", "", "", "", ".........o"})},
    {"arm stops at the first brick and burns it",
     Position({"", "", "", "", "", "", "", "", "", ".....++..o"})},
    {"chain ahead of the fuse pass bursts twice in one tick",
     Position({"", "", "", "", "", "", "", "", "", ".....o.o"})
         .bomb(9, 5, 0, 2, 1)
         .bomb(9, 7, 50, 3, 2)},
    {"chain behind the fuse pass bursts again next tick",
     Position({"", "", "", "", "", "", "", "", "", ".....o.o"})
         .bomb(9, 7, 0, 2, 1)
         .bomb(9, 5, 50, 4, 2)},
    {"an older flame keeps its timer when a new arm crosses it",
     Position({"", "", "", "", "", "", "", "", "", ".....*...o"}, 3).bomb(9, 9, 2, 5, 1)},
    {"a burning brick stops arms", Position({"", "", "", "", "", "", "", "", "", ".......o"})
                                       .flame(9, 5, 9, true)
                                       .bomb(9, 7, 1, 5, 1)},
    {"a flame that ends in the burst's own tick does not burn on",
     Position({"", "", "", "", "", "", "", "", "", ".....*..o"}, 0).bomb(9, 8, 0, 4, 1)},
};

TEST(Forecast, Scenes) {
    for (const Scene& scene : scenes)
        expectForecastHolds(scene.position.st, 7, scene.name);
}

TEST(Forecast, CentreOfASecondBurstBurnsLongerThanItsArms) {
    // Bomb at (9,7) is set off by (9,5), which lies before it in the fuse pass.
    Position p({"", "", "", "", "", "", "", "", "", ".....o.o"});
    p.bomb(9, 5, 0, 2, 1).bomb(9, 7, 50, 3, 2);
    Forecast f;
    f.compute(Board::read(p.st));
    EXPECT_TRUE(f.burningAt(cellAt(9, 7), 1));
    EXPECT_TRUE(f.burningAt(cellAt(9, 7), 14));
    EXPECT_FALSE(f.burningAt(cellAt(9, 7), 15));
    EXPECT_TRUE(f.burningAt(cellAt(9, 10), 14));
    EXPECT_FALSE(f.burningAt(cellAt(9, 10), 15));
    EXPECT_EQ(f.openAt(cellAt(9, 7)), 1);
}

TEST(Forecast, UnseenBombsAreLeftOut) {
    Position p({"", "", "", "", "", "", "", "", "", ".....o"});
    p.bomb(9, 5, fuseStart - 3, 2, 2);
    Forecast seen;
    seen.compute(Board::read(p.st));
    Forecast unseen;
    unseen.compute(Board::read(p.st, 2, 5));
    EXPECT_TRUE(seen.burnsFrom(cellAt(9, 6), 0));
    EXPECT_FALSE(unseen.burnsFrom(cellAt(9, 6), 0));
    Forecast ownSeen;
    ownSeen.compute(Board::read(p.st, 1, 5));
    EXPECT_TRUE(ownSeen.burnsFrom(cellAt(9, 6), 0));
}

} // namespace
} // namespace quorvane::test
