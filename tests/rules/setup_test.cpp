#include "rules/random.h"
#include "tests/rules/fixture.h"

namespace quorvane::test {
namespace {

using SetupTest = MatchTest;

int countBricks(const MatchState& st) {
    int n = 0;
    for (int r = 0; r <= 18; ++r)
        for (int c = 0; c <= 18; ++c)
            n += st.arena[r][c] == cellBrick;
    return n;
}

void expectFixedCells(const MatchState& st) {
    for (int r = 0; r <= 18; ++r) {
        for (int c = 0; c <= 18; ++c) {
            const bool ring = r == 0 || c == 0 || r == 18 || c == 18;
            const bool pillar = r % 2 == 0 && c % 2 == 0;
            if (ring || pillar)
                EXPECT_EQ(st.arena[r][c], cellWall) << r << "," << c;
            else
                EXPECT_TRUE(st.arena[r][c] == cellEmpty || st.arena[r][c] == cellBrick)
                    << r << "," << c;
            EXPECT_EQ(st.bombs[r][c].fuse, -1);
            EXPECT_EQ(st.fires[r][c].timer, -1);
        }
    }
    for (auto [r, c] : {std::pair{1, 1}, {1, 2}, {2, 1}, {17, 17}, {16, 17}, {17, 16}})
        EXPECT_EQ(st.arena[r][c], cellEmpty) << "spawn cell " << r << "," << c;
}

TEST_F(SetupTest, RandomRoundsKeepTheFixedCellsAndUseExactly260Draws) {
    for (std::uint32_t seed = 1; seed <= 50; ++seed) {
        SystemRandom source(seed);
        for (int i = 0; i < 260; ++i)
            random.queue.push_back(source.draw(19));
        match.startRound();
        EXPECT_TRUE(random.queue.empty()) << "seed " << seed;
        expectFixedCells(st);
        EXPECT_LE(countBricks(st), brickCount);
        EXPECT_GT(countBricks(st), 60) << "seed " << seed;
    }
}

TEST_F(SetupTest, TheWalkGoesDownTheColumnThenWrapsToRowTwoOfTheNextColumn) {
    // Every brick drawn at (1, 1): column 1 fills rows 1 to 17, then the walk goes on in
    // rows 2 to 17 of columns 2 to 8 and ends at (2, 9). Spawn cells and pillars lose theirs.
    random.pushRepeated(1, 260);
    match.startRound();
    expectFixedCells(st);
    for (int r = 3; r <= 17; ++r)
        EXPECT_EQ(st.arena[r][1], cellBrick) << r;
    for (int c = 2; c <= 8; ++c)
        for (int r = 2; r <= 17; ++r)
            EXPECT_EQ(st.arena[r][c], (r % 2 == 0 && c % 2 == 0) ? cellWall : cellBrick)
                << r << "," << c;
    EXPECT_EQ(st.arena[2][9], cellBrick);
    EXPECT_EQ(st.arena[3][9], cellEmpty);
    EXPECT_EQ(countBricks(st), 130 - 2 - 32);
}

struct FirstBrick {
    int row, col;         // the first two draws
    int wantRow, wantCol; // where the walk puts the brick
    int finalCode;        // what the cell holds after setup
};

void PrintTo(const FirstBrick& c, std::ostream* os) {
    *os << "first draws " << c.row << "," << c.col;
}

class FirstBrickTest : public MatchTest, public ::testing::WithParamInterface<FirstBrick> {
  protected:
    // Deals a round whose first brick is drawn at (row, col); the other 129 pile up from
    // (9, 9) on, away from every cell these cases look at.
    static int dealAndCount(int row, int col, MatchState* out = nullptr) {
        ScriptedRandom draws;
        RecordingOutput sink;
        Match m(draws, sink, sink, sink);
        draws.push({row, col});
        draws.pushRepeated(9, 258);
        m.startRound();
        if (out)
            *out = m.st;
        return countBricks(m.st);
    }
};

TEST_P(FirstBrickTest, LandsWhereTheWalkLeadsIt) {
    const FirstBrick& p = GetParam();
    MatchState dealt{};
    const int bricks = dealAndCount(p.row, p.col, &dealt);
    EXPECT_EQ(dealt.arena[p.wantRow][p.wantCol], p.finalCode);
    // A brick that ends on a pillar or a spawn cell is lost: one brick fewer than a round
    // whose first brick lands on open floor.
    const int baseline = dealAndCount(3, 5);
    EXPECT_EQ(bricks, baseline - (p.finalCode == cellBrick ? 0 : 1));
}

INSTANTIATE_TEST_SUITE_P(Walk, FirstBrickTest,
                         ::testing::Values(FirstBrick{0, 5, 1, 5, cellBrick},  // row 0 is wall
                                           FirstBrick{3, 5, 3, 5, cellBrick},  // empty at once
                                           FirstBrick{18, 18, 2, 2, cellWall}, // to a pillar
                                           FirstBrick{5, 0, 2, 1, cellEmpty},  // a spawn cell
                                           FirstBrick{18, 3, 2, 4, cellWall},  // row 18 wraps
                                           FirstBrick{0, 18, 1, 2, cellEmpty}, // col 18 wraps
                                           FirstBrick{7, 18, 8, 2, cellWall},  // col 18 wraps
                                           FirstBrick{5, 17, 5, 17, cellBrick}));

TEST_F(SetupTest, ResetsTheRoundButKeepsScoresAndOutsideSlots) {
    st.wins1 = 3;
    st.wins2 = 4;
    st.screen = Screen::battle;
    st.menuItem = 1;
    st.bombs[19][3] = BombSlot{7, 5, 2};
    st.fires[4][20] = FireSlot{9, FirePiece::endLeft, 1};
    st.bombs[5][5] = BombSlot{40, 6, 1};
    st.fires[6][7] = FireSlot{3, FirePiece::brick, 2};
    st.player1 = PlayerState{100, 60, 9, 9, 3, false, 3, Facing::left, true, 5};
    st.clockMin = -1;
    st.clockSec = 59;
    st.animTick = 7;
    random.pushRepeated(1, 260);
    match.startRound();

    EXPECT_TRUE(st.roundStarting);
    for (int n = 1; n <= 2; ++n) {
        const PlayerState& p = match.player(n);
        EXPECT_EQ(p.x, n == 1 ? 24 : 280);
        EXPECT_EQ(p.y, n == 1 ? 24 : 280);
        EXPECT_EQ(p.frame, 0);
        EXPECT_EQ(p.facing, Facing::down);
        EXPECT_FALSE(p.stepToggle);
        EXPECT_TRUE(p.alive);
        EXPECT_EQ(p.deathTimer, -1);
        EXPECT_EQ(p.power, 2);
        EXPECT_EQ(p.maxBombs, 1);
        EXPECT_EQ(p.bombsOut, 0);
    }
    EXPECT_EQ(st.wins1, 3);
    EXPECT_EQ(st.wins2, 4);
    EXPECT_EQ(st.clockMin, 5);
    EXPECT_EQ(st.clockSec, 0);
    EXPECT_EQ(st.animTick, 0);
    EXPECT_EQ(st.arenaLast, 18);
    // Slots outside the arena are not touched; inside, only the countdowns are reset.
    EXPECT_EQ(st.bombs[19][3].fuse, 7);
    EXPECT_EQ(st.fires[4][20].timer, 9);
    EXPECT_EQ(st.bombs[5][5].fuse, -1);
    EXPECT_EQ(st.bombs[5][5].power, 6);
    EXPECT_EQ(st.fires[6][7].timer, -1);
    EXPECT_EQ(st.fires[6][7].bonus, 2);
    // The clock first, then the tick, then the header.
    EXPECT_EQ(output.calls,
              (std::vector<std::string>{"on roundClock", "on gameTick", "drawHeader"}));
}

TEST(CellOf, MapsPixelsToRowAndColumn) {
    EXPECT_EQ(cellOf(24, 24), (Cell{1, 1}));
    EXPECT_EQ(cellOf(280, 280), (Cell{17, 17}));
    EXPECT_EQ(cellOf(31, 40), (Cell{2, 1}));
    EXPECT_EQ(cellOf(32, 47), (Cell{2, 2}));
}

} // namespace
} // namespace quorvane::test
