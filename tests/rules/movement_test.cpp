/*
 * Checks how Match::step moves a player in one call: whether the move is taken, where the player
 * ends up and which way it faces. A table of single calls, each on a fresh round, covers walls,
 * bricks, bombs, passable codes, the free zone and the corner assist. The fixed tests then chain
 * calls to follow a player onto a centre line, off its own bomb and past the other player.
 * Positions are pixels, and cell (3, 3) has its centre at (56, 56). In every case here, an
 * accepted step moves 2 pixels.
 */
#include "tests/rules/fixture.h"

namespace quorvane::test {
namespace {

using MovementTest = MatchTest;

// One row of the table: moved is what step should return, and the want fields give the position
// and facing after the call. A refused step still turns the player to dir.
struct MoveCase {
    const char* name;
    int player;
    Direction dir;
    int x, y;               // start
    int blockRow, blockCol; // a cell set to blockCode first (-1: none)
    int blockCode;
    bool moved;
    int wantX, wantY;
    Facing wantFacing;
};

// Lets gtest print a case by its name in failure messages instead of its raw bytes.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

// Each instantiated case gets a fresh MatchTest, so no arena edit or position carries over from
// one case to the next.
class MoveTable : public MatchTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTable, OneCall) {
    const MoveCase& c = GetParam();
    openRound();
    // A blockRow of -1 leaves the arena as openRound dealt it: only the ring and the pillars.
    if (c.blockRow >= 0)
        st.arena[c.blockRow][c.blockCol] = c.blockCode;
    place(c.player, c.x, c.y);
    EXPECT_EQ(match.step(c.player, c.dir), c.moved);
    const PlayerState& p = match.player(c.player);
    EXPECT_EQ(p.x, c.wantX);
    EXPECT_EQ(p.y, c.wantY);
    EXPECT_EQ(p.facing, c.wantFacing);
}

using D = Direction;
// Cell (3, 3) has its centre at (56, 56); (3, 2) and (2, 3) are open, (2, 2) and (4, 4) pillars.
INSTANTIATE_TEST_SUITE_P(
    Steps, MoveTable,
    ::testing::Values(
        MoveCase{"StartUpIsWall", 1, D::up, 24, 24, -1, 0, 0, false, 24, 24, Facing::up},
        MoveCase{"StartLeftIsWall", 1, D::left, 24, 24, -1, 0, 0, false, 24, 24, Facing::left},
        MoveCase{"P2StartDownIsWall", 2, D::down, 280, 280, -1, 0, 0, false, 280, 280,
                 Facing::down},
        MoveCase{"P2StartRightIsWall", 2, D::right, 280, 280, -1, 0, 0, false, 280, 280,
                 Facing::right},
        MoveCase{"UpIntoOpen", 1, D::up, 56, 56, -1, 0, 0, true, 56, 54, Facing::up},
        MoveCase{"DownIntoOpen", 1, D::down, 56, 56, -1, 0, 0, true, 56, 58, Facing::down},
        MoveCase{"LeftIntoOpen", 2, D::left, 56, 56, -1, 0, 0, true, 54, 56, Facing::left},
        MoveCase{"RightIntoOpen", 2, D::right, 56, 56, -1, 0, 0, true, 58, 56, Facing::right},
        MoveCase{"UpIntoBrick", 1, D::up, 56, 56, 2, 3, cellBrick, false, 56, 56, Facing::up},
        MoveCase{"UpIntoBomb", 1, D::up, 56, 56, 2, 3, cellBomb, false, 56, 56, Facing::up},
        MoveCase{"UpIntoUnknownCode", 1, D::up, 56, 56, 2, 3, 7, false, 56, 56, Facing::up},
        MoveCase{"UpIntoFire", 1, D::up, 56, 56, 2, 3, cellFire, true, 56, 54, Facing::up},
        MoveCase{"UpIntoBonusBomb", 1, D::up, 56, 56, 2, 3, cellBonusBomb, true, 56, 54,
                 Facing::up},
        MoveCase{"UpIntoBonusFire", 1, D::up, 56, 56, 2, 3, cellBonusFire, true, 56, 54,
                 Facing::up},
        MoveCase{"LeftIntoBrick", 1, D::left, 56, 56, 3, 2, cellBrick, false, 56, 56, Facing::left},
        // Free zone: the own cell is not looked at, even when it holds a bomb.
        MoveCase{"FreeZoneUp", 1, D::up, 56, 62, 2, 3, cellBrick, true, 56, 60, Facing::up},
        MoveCase{"FreeZoneDownOverBomb", 1, D::down, 56, 50, 3, 3, cellBomb, true, 56, 52,
                 Facing::down},
        MoveCase{"FreeZoneEndsAtCentre", 1, D::up, 56, 56, 2, 3, cellWall, false, 56, 56,
                 Facing::up},
        // Corner assist on the cross coordinate.
        MoveCase{"AssistOffset12", 1, D::up, 60, 56, -1, 0, 0, true, 58, 56, Facing::up},
        MoveCase{"AssistOffset10", 1, D::up, 58, 56, -1, 0, 0, true, 56, 56, Facing::up},
        MoveCase{"AssistOffset4", 1, D::up, 52, 56, -1, 0, 0, true, 54, 56, Facing::up},
        MoveCase{"AssistOffset6", 1, D::down, 54, 56, -1, 0, 0, true, 56, 56, Facing::down},
        MoveCase{"NoAssistOffset0", 1, D::up, 48, 56, -1, 0, 0, false, 48, 56, Facing::up},
        MoveCase{"NoAssistOffset2", 1, D::up, 50, 56, -1, 0, 0, false, 50, 56, Facing::up},
        MoveCase{"NoAssistOffset14", 1, D::up, 62, 56, -1, 0, 0, false, 62, 56, Facing::up},
        MoveCase{"AssistNeedsOwnWayOpen", 1, D::up, 60, 56, 2, 3, cellBrick, false, 60, 56,
                 Facing::up},
        MoveCase{"AssistLeftSlidesY", 2, D::left, 56, 58, -1, 0, 0, true, 56, 56, Facing::left},
        MoveCase{"AssistRightSlidesYDown", 2, D::right, 56, 52, -1, 0, 0, true, 56, 54,
                 Facing::right}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

// At y 62, 14 pixels into row 3, moving up goes toward the player's own centre. Three 2-pixel
// steps reach y 56 without looking at the wall, and only the fourth call checks (2, 3) and is
// refused.
TEST_F(MovementTest, RestsOnTheCentreLineInFrontOfAWall) {
    openRound();
    place(1, 56, 62); // offset 14, wall above the own cell
    st.arena[2][3] = cellWall;
    EXPECT_TRUE(match.step(1, Direction::up));
    EXPECT_TRUE(match.step(1, Direction::up));
    EXPECT_TRUE(match.step(1, Direction::up));
    EXPECT_FALSE(match.step(1, Direction::up));
    EXPECT_EQ(st.player1.y, 56);
}

// From x 60 the assist takes two calls to slide x onto the column centre 56, with y unchanged;
// only the third call moves up.
TEST_F(MovementTest, AssistPullsOntoTheLineThenSteps) {
    openRound();
    place(1, 60, 56);
    EXPECT_TRUE(match.step(1, Direction::up));
    EXPECT_EQ(st.player1.x, 58);
    EXPECT_TRUE(match.step(1, Direction::up));
    EXPECT_EQ(st.player1.x, 56);
    EXPECT_TRUE(match.step(1, Direction::up));
    EXPECT_EQ(st.player1.x, 56);
    EXPECT_EQ(st.player1.y, 54);
}

// The brick ahead in the player's own column refuses the move even though the diagonal cell the
// player leans toward is open, so x stays at 60 and does not slide.
TEST_F(MovementTest, AssistIgnoresTheDiagonalCell) {
    openRound();
    place(1, 60, 56); // offset 12 toward column 4
    st.arena[2][3] = cellBrick;
    st.arena[2][4] = cellEmpty; // diagonal ahead open (a pillar normally)
    EXPECT_FALSE(match.step(1, Direction::up));
    EXPECT_EQ(st.player1.x, 60);
}

// stepToggle flips on each accepted step, and frame goes up each time the toggle flips back to
// false: toggles true, false, true, false give frames 0, 1, 1, 2.
TEST_F(MovementTest, FrameAdvancesOnEverySecondMove) {
    openRound();
    place(1, 56, 56);
    const std::pair<bool, int> want[] = {{true, 0}, {false, 1}, {true, 1}, {false, 2}};
    for (auto [toggle, frame] : want) {
        EXPECT_TRUE(match.step(1, Direction::down));
        EXPECT_EQ(st.player1.stepToggle, toggle);
        EXPECT_EQ(st.player1.frame, frame);
    }
    // A refused step from the centre of (4, 3) leaves both the toggle and the frame at their last
    // values.
    place(1, 56, 72); // centre of (4, 3), a brick below
    st.arena[5][3] = cellBrick;
    EXPECT_FALSE(match.step(1, Direction::down));
    EXPECT_FALSE(st.player1.stepToggle);
    EXPECT_EQ(st.player1.frame, 2);
}

TEST_F(MovementTest, PlayerLeavesItsBombAndCannotComeBack) {
    openRound();
    place(1, 56, 56);
    press(1, {.bomb = true});
    match.placeBomb(1);
    ASSERT_EQ(st.arena[3][3], cellBomb);
    // Off the bomb and back to its centre while still inside its cell.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(match.step(1, Direction::right));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(match.step(1, Direction::left));
    // Inside the bomb's own cell, the bomb does not block: x goes out to 62 and back to 56.
    EXPECT_EQ(st.player1.x, 56);
    // Every open direction can be taken.
    EXPECT_TRUE(match.step(1, Direction::up));
    EXPECT_TRUE(match.step(1, Direction::down));
    // Out into (3, 4): the bomb is now the cell behind and blocks the way back.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(match.step(1, Direction::right));
    // Four steps from x 56 reach 64, the first pixel of column 4, so (3, 3) is now the neighbour
    // that a step to the left looks at.
    EXPECT_EQ(cellOf(st.player1.x, st.player1.y), (Cell{3, 4}));
    EXPECT_EQ(st.player1.x, 64);
    EXPECT_FALSE(match.step(1, Direction::left)) << "the bomb's cell blocks the way back";
    EXPECT_TRUE(match.step(1, Direction::right));
    // At x 66 the player is still short of the column 4 centre, so moving left goes away from it
    // and checks (3, 3) again.
    EXPECT_FALSE(match.step(1, Direction::left));
    EXPECT_EQ(st.player1.x, 66);
}

// Player 2, two pixels ahead in the same column, does not stop player 1: y still goes from 54 to
// 52.
TEST_F(MovementTest, PlayersDoNotBlockEachOther) {
    openRound();
    place(1, 56, 56);
    place(2, 56, 40);
    EXPECT_TRUE(match.step(1, Direction::up));
    EXPECT_TRUE(match.step(2, Direction::down));
    place(2, 56, 54);
    EXPECT_TRUE(match.step(1, Direction::up));
    EXPECT_EQ(st.player1.y, 52);
}

} // namespace
} // namespace quorvane::test
