// Walking as the rules walk, and routes that keep the player alive.
#include "ai/board.h"
#include "ai/rng.h"
#include "ai/route.h"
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
using ai::Router;

class NoBonus final : public RandomSource {
  public:
    int draw(int n) override { return n - 1; } // draw(5) > 0: the brick hides nothing
};

Direction direction(int dir) {
    static constexpr Direction d[4] = {Direction::up, Direction::down, Direction::left,
                                       Direction::right};
    return d[dir];
}

TEST(StepPixels, MovesAsTheRulesDoFromEveryReachablePosition) {
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        ai::Rng rng(seed);
        Position p;
        for (int r = 1; r < 18; ++r)
            for (int c = 1; c < 18; ++c)
                if (p.st.arena[r][c] == cellEmpty && rng.below(100) < 30)
                    p.st.arena[r][c] = cellBrick;
        p.st.arena[9][9] = cellEmpty;
        p.at(1, 9, 9);
        NoBonus random;
        test::RecordingPorts output;
        Match match(random, output, output, output);
        match.st = p.st;
        const Board board = Board::read(p.st);
        const auto open = [&](int cell) { return ai::walkable(board.tile[cell]); };
        // A long random walk; at every position each direction is compared.
        for (int step = 0; step < 400; ++step) {
            for (int dir = 0; dir < 4; ++dir) {
                Match probe = match;
                const bool moved = probe.step(1, direction(dir));
                int x = match.st.player1.x;
                int y = match.st.player1.y;
                ASSERT_EQ(ai::stepPixels(x, y, dir, open), moved)
                    << "seed " << seed << " at " << match.st.player1.x << "," << match.st.player1.y;
                ASSERT_EQ(x, probe.st.player1.x);
                ASSERT_EQ(y, probe.st.player1.y);
            }
            match.step(1, direction(rng.below(4)));
        }
    }
}

// Follows the router's way to the earliest cell where it can stay, re-planning each tick,
// on the rules themselves.
bool survivesByRouter(const MatchState& start, int ticks) {
    NoBonus random;
    test::RecordingPorts output;
    Match match(random, output, output, output);
    match.st = start;
    Router router;
    for (int t = 0; t < ticks; ++t) {
        const Board board = Board::read(match.st);
        Forecast forecast;
        forecast.compute(board);
        router.run(board, forecast, match.st.player1.x, match.st.player1.y);
        int best = -1;
        for (int c = 0; c < ai::kCells; ++c)
            if (router.settleAt(c) != kNever &&
                (best < 0 || router.settleAt(c) < router.settleAt(best)))
                best = c;
        if (best < 0)
            return false;
        const int action = router.settleAction(best);
        PlayerCommand keys;
        keys.up = action == ai::dirUp;
        keys.down = action == ai::dirDown;
        keys.left = action == ai::dirLeft;
        keys.right = action == ai::dirRight;
        keys.verticalFirst = keys.up || keys.down;
        match.tick(keys, {});
        if (!match.st.player1.alive)
            return false;
    }
    return true;
}

TEST(Router, ItsWayOutKeepsThePlayerAliveUnderTheRules) {
    int tried = 0;
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        ai::Rng rng(seed);
        Position p;
        for (int r = 1; r < 18; ++r)
            for (int c = 1; c < 18; ++c)
                if (p.st.arena[r][c] == cellEmpty && rng.below(100) < 30)
                    p.st.arena[r][c] = cellBrick;
        const int row = 1 + 2 * rng.below(9);
        const int col = 1 + rng.below(17);
        p.st.arena[row][col] = cellEmpty;
        p.at(1, row, col);
        p.at(2, 17, 17);
        p.st.player2.alive = false; // out of the way; no bombs are placed in these runs
        // Bombs near the player, some already short of fuse.
        const int bombs = 1 + rng.below(5);
        for (int k = 0; k < bombs; ++k) {
            const int r = std::clamp(row - 3 + rng.below(7), 1, 17);
            const int c = std::clamp(col - 3 + rng.below(7), 1, 17);
            if (p.st.arena[r][c] == cellWall || (r == row && c == col))
                continue;
            p.bomb(r, c, 10 + rng.below(70), 1 + rng.below(4), 2);
        }
        if (rng.below(2) == 0) // sometimes the player stands on a bomb it just dropped
            p.bomb(row, col, fuseStart, 1 + rng.below(4), 1);
        // Half the runs start between two cell centres.
        if (rng.below(2) == 0) {
            NoBonus random;
            test::RecordingPorts output;
            Match m(random, output, output, output);
            m.st = p.st;
            for (int k = 0, dir = rng.below(4); k < 3; ++k)
                m.step(1, direction(dir));
            p.st.player1 = m.st.player1;
        }
        const Board board = Board::read(p.st);
        Forecast forecast;
        forecast.compute(board);
        Router router;
        router.run(board, forecast, p.st.player1.x, p.st.player1.y);
        if (router.doomed())
            continue;
        ++tried;
        EXPECT_TRUE(survivesByRouter(p.st, forecast.quietAt() + 10)) << "seed " << seed;
    }
    EXPECT_GT(tried, 150);
}

TEST(Router, AnswersDoNotDependOnEarlierRuns) {
    // One router reused, as the computer player reuses it: after a run stopped at the first
    // safe cell, a full run must see what a fresh router sees.
    Router reused;
    for (std::uint64_t seed = 1; seed <= 120; ++seed) {
        ai::Rng rng(seed);
        Position p;
        for (int k = 0; k < 6; ++k) {
            const int r = 1 + rng.below(17);
            const int c = 1 + rng.below(17);
            if (p.st.arena[r][c] == cellEmpty)
                p.bomb(r, c, rng.below(80), 1 + rng.below(5), 1);
        }
        const int row = 1 + 2 * rng.below(9);
        const int col = 1 + 2 * rng.below(9);
        p.st.arena[row][col] = cellEmpty;
        p.st.bombs[row][col].fuse = -1;
        p.at(2, row, col);
        const Board board = Board::read(p.st);
        Forecast forecast;
        forecast.compute(board);
        const int x = p.st.player2.x;
        const int y = p.st.player2.y;
        for (int hold : {0, 12, 3}) {
            reused.survives(board, forecast, x, y, 0);
            Router fresh;
            fresh.run(board, forecast, x, y, hold);
            EXPECT_EQ(reused.survives(board, forecast, x, y, hold), !fresh.doomed())
                << "seed " << seed << " hold " << hold;
            reused.run(board, forecast, x, y, hold);
            for (int c = 0; c < ai::kCells; ++c) {
                ASSERT_EQ(reused.settleAt(c), fresh.settleAt(c)) << "seed " << seed;
                ASSERT_EQ(reused.reachAt(c), fresh.reachAt(c)) << "seed " << seed;
            }
        }
    }
}

struct Case {
    const char* name;
    Position position;
    int settleCell; // a cell the player can settle in
    int earliest;   // the earliest tick it can be there for good
};

TEST(Router, EarliestSettleTimes) {
    const Case cases[] = {
        // Own bomb at its feet, exits left and right along row 9: two cells right, one down
        // lies out of the cross; 16 ticks to the junction (9,11), 8 more down.
        {"leaves its bomb by the nearest turn",
         Position({"", "", "", "", "", "", "", "", "", "#...+....1....+"}).bomb(9, 9, 84, 2, 1),
         cellAt(10, 11), 24},
        {"waits for a flame to die before crossing it",
         Position({"", "", "", "", "", "", "", "", "", "#...+...1*.....+"}, 6), cellAt(9, 9),
         // The flame burns in ticks 1 to 6: stepping off at tick 3 enters at tick 7.
         11},
        {"one cell further on",
         Position({"", "", "", "", "", "", "", "", "", "#...+...1*.....+"}, 6), cellAt(9, 10), 19},
        {"a side way out: up the column, back down once the flames are gone",
         Position({"", "", "", "", "", "", "", "", "", "#++1o......+"}).bomb(9, 4, 30, 1, 2),
         // Burst in tick 31, flames until tick 44; back at (9,3) by 48, at (9,6) by 56.
         cellAt(9, 6), 56},
        {"a bomb shuts the pocket: no way out",
         Position({"", "", "", "", "", "", "", "", "...+", "#++1o......+", "...+"})
             .bomb(9, 4, 30, 1, 2),
         cellAt(9, 6), kNever},
        {"the bomb shuts the pocket but does not reach it",
         Position({"", "", "", "", "", "", "", "", "...+", "#+.1.o.....+", "...+"})
             .bomb(9, 5, 30, 1, 2),
         // Flames in (9,4) to (9,6) burn in ticks 31 to 44. Stepping east at tick 41 the
         // player is still in (9,3) until tick 44 and in (9,4) from 45: (9,6) by 41 + 24.
         cellAt(9, 6), 65},
    };
    for (const Case& c : cases) {
        const Board board = Board::read(c.position.st);
        Forecast forecast;
        forecast.compute(board);
        Router router;
        router.run(board, forecast, c.position.st.player1.x, c.position.st.player1.y);
        EXPECT_EQ(router.settleAt(c.settleCell), c.earliest) << c.name;
    }
}

} // namespace
} // namespace quorvane::test
