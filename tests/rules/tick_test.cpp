/*
 * Tests Match's tick and clockSecond on a round opened by the fixture: each test sets up players,
 * keys, arena cells, flames or bombs, runs ticks or clock seconds, then checks the state and what
 * the output recorded (cues, calls, frames). TickTest's SetUp opens a battle round and runs one
 * tick before a test starts. Tests with several cases call SetUp again at the top of each case, so
 * every case starts from that state. A parameterised table covers how held directions are resolved
 * when neighbours are blocked.
 */
#include "tests/rules/fixture.h"

namespace quorvane::test {
namespace {

class TickTest : public MatchTest {
  protected:
    // The screen is set to battle before openRound, and one tick runs before the test body. Its
    // cues and frame count are then cleared so each test sees only its own output. animTick is
    // already 1 when a test starts.
    void SetUp() override {
        st.screen = Screen::battle;
        openRound();
        ticks(1);
        output.cues.clear();
        output.frames = 0;
    }
    // Makes (row, col) a flame with the given timer. It leaves the bonus in its slot, which the
    // tests below show being taken once the flame ends.
    void setFlame(int row, int col, int timer, int bonus = bonusNone) {
        st.arena[row][col] = cellFire;
        st.fires[row][col] = FireSlot{timer, FirePiece::horizontal, bonus};
    }
};

// Timer 1 outlasts the tick, so the step into (3, 4) kills. Timer 0 ends within the same tick, so
// the player lives and the cell is empty. With bonusFire the bonus it leaves is taken at once,
// giving cue 2 and power 3.
TEST_F(TickTest, WalkingIntoAFlameKillsUnlessTheFlameEndsInThatTick) {
    struct Case {
        int timer;
        int bonus;
        bool dies;
        int wantCode;
    };
    for (const Case& c : {Case{1, bonusNone, true, cellFire}, Case{0, bonusNone, false, cellEmpty},
                          Case{0, bonusFire, false, cellEmpty}}) {
        SetUp();
        place(1, 62, 56); // offset 14 in (3, 3): one step into (3, 4)
        press(1, {.right = true});
        setFlame(3, 4, c.timer, c.bonus);
        ticks(1);
        // One tick moves 2 pixels, from 62 to 64.
        EXPECT_EQ(st.player1.x, 64);
        EXPECT_EQ(!st.player1.alive, c.dies) << "timer " << c.timer;
        EXPECT_EQ(st.arena[3][4], c.wantCode);
        if (c.dies) {
            EXPECT_EQ(output.cues, std::vector<int>{3});
            EXPECT_EQ(st.player1.deathTimer, 11); // 12, then the first animation step
        } else if (c.bonus == bonusFire) {
            EXPECT_EQ(output.cues, std::vector<int>{2});
            EXPECT_EQ(st.player1.power, 3);
        }
    }
}

// Player 2 stands one cell right of the bomb put at (5, 5). The burst and the death fall in the
// same tick, with the burst cue 1 before the death cue 3.
TEST_F(TickTest, AFreshFlameKillsInTheTickOfTheBurst) {
    place(2, 104, 88); // (5, 6)
    putBomb(5, 5, 1, 1, 0);
    ticks(1);
    EXPECT_FALSE(st.player2.alive);
    EXPECT_EQ(output.cues, (std::vector<int>{1, 3}));
}

// The bomb is dropped in the first tick, T. After 85 more ticks its fuse is 0 but it is still a
// bomb, and tick T + 86 bursts it under its owner.
TEST_F(TickTest, APlayerOnItsOwnBombDiesWhenItBursts) {
    place(1, 88, 88);
    press(1, {.bomb = true});
    ticks(1);
    release(1);
    ASSERT_EQ(st.arena[5][5], cellBomb);
    ticks(85);
    EXPECT_TRUE(st.player1.alive);
    EXPECT_EQ(st.bombs[5][5].fuse, 0);
    EXPECT_EQ(st.arena[5][5], cellBomb);
    ticks(1); // tick T + 86
    EXPECT_FALSE(st.player1.alive);
    // The burst gives the owner's bomb back, so bombsOut returns to 0 even though the owner died.
    EXPECT_EQ(st.player1.bombsOut, 0);
}

// Both players stand on one bonus cell and both press bomb. Player 1 takes the bonus (only one cue
// 2) and the bomb spot, so player 2 gets neither.
TEST_F(TickTest, PlayerOneComesFirstForBonusesAndBombs) {
    place(1, 88, 88);
    place(2, 88, 88);
    st.arena[5][5] = cellBonusBomb;
    press(1, {.bomb = true});
    press(2, {.bomb = true});
    ticks(1);
    EXPECT_EQ(st.player1.maxBombs, 2);
    EXPECT_EQ(st.player2.maxBombs, 1);
    EXPECT_EQ(output.cues, std::vector<int>{2});
    EXPECT_EQ(st.bombs[5][5].owner, 1);
    EXPECT_EQ(st.player1.bombsOut, 1);
    EXPECT_EQ(st.player2.bombsOut, 0);
}

// The player is dead with its countdown over (-1). It is still on (3, 3) when the flame ends and
// leaves its bonus, and it takes that bonus.
TEST_F(TickTest, ADeadPlayerTakesTheBonusThatOpensUnderIt) {
    place(1, 56, 56);
    setFlame(3, 3, 0, bonusBomb);
    st.player1.alive = false;
    st.player1.deathTimer = -1;
    ticks(1);
    EXPECT_EQ(st.arena[3][3], cellEmpty);
    EXPECT_EQ(st.player1.maxBombs, 2);
    EXPECT_EQ(output.cues, std::vector<int>{2});
}

// The bomb at (6, 5) lies between (5, 5) and (7, 5), and its burst kills both players in one tick.
// The clock is cut to 0:04, five clock seconds later banner2 shows, and no one gets a win.
TEST_F(TickTest, BothPlayersDyingInOneTickIsADraw) {
    place(1, 88, 88);
    place(2, 88, 120); // (7, 5)
    putBomb(6, 5, 1, 1, 0);
    ticks(1);
    EXPECT_FALSE(st.player1.alive);
    EXPECT_FALSE(st.player2.alive);
    EXPECT_EQ(output.cues, (std::vector<int>{1, 3, 3}));
    EXPECT_EQ(st.clockMin, 0);
    EXPECT_EQ(st.clockSec, 4);
    for (int i = 0; i < 5; ++i)
        match.clockSecond();
    EXPECT_EQ(output.calls.back(), "banner2");
    EXPECT_EQ(st.wins1 + st.wins2, 0);
    EXPECT_EQ(st.screen, Screen::roundOver);
}

// One row of the direction table: the keys held, which neighbours of (5, 5) are bricks, and the
// expected position after one tick.
struct InputCase {
    const char* name;
    bool verticalFirst, up, down, left, right;
    int blocked; // bit 0 up, 1 down, 2 left, 3 right: that neighbour of (5, 5) is a brick
    int wantX, wantY;
    int x = 88, y = 88; // start; the centre of (5, 5) unless given
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.name;
}

class InputTable : public TickTest, public ::testing::WithParamInterface<InputCase> {};

// Each set bit of blocked puts a brick on one neighbour. For example, 5 sets bits 0 and 2, which
// blocks up and left.
TEST_P(InputTable, ResolvesTheAxesByPriority) {
    const InputCase& c = GetParam();
    if (c.blocked & 1)
        st.arena[4][5] = cellBrick;
    if (c.blocked & 2)
        st.arena[6][5] = cellBrick;
    if (c.blocked & 4)
        st.arena[5][4] = cellBrick;
    if (c.blocked & 8)
        st.arena[5][6] = cellBrick;
    place(1, c.x, c.y);
    press(1, {.up = c.up,
              .down = c.down,
              .left = c.left,
              .right = c.right,
              .verticalFirst = c.verticalFirst});
    ticks(1);
    EXPECT_EQ(st.player1.x, c.wantX);
    EXPECT_EQ(st.player1.y, c.wantY);
}

// verticalFirst picks the axis tried first, and the second axis is tried only when the first does
// not move. Holding both keys of one axis with neither blocked gives no move and no second try, as
// in UpAndDownBothRun. A blocked key of the pair lets the other one run, as in DownsReportCounts
// moving to y 90.
INSTANTIATE_TEST_SUITE_P(
    Tick, InputTable,
    ::testing::Values(
        InputCase{"UpMoves", true, true, false, false, true, 0, 88, 86},
        InputCase{"UpBlockedTriesRight", true, true, false, false, true, 1, 90, 88},
        InputCase{"UpBlockedLeftBlockedNoRight", true, true, false, true, true, 5, 88, 88},
        InputCase{"UpAndDownBothRun", true, true, true, false, true, 0, 88, 88},
        InputCase{"DownsReportCounts", true, true, true, false, true, 1, 88, 90},
        InputCase{"BothVerticalBlockedTriesLeft", true, true, true, true, false, 3, 86, 88},
        InputCase{"HorizontalFirst", false, true, false, false, true, 0, 90, 88},
        InputCase{"RightBlockedTriesUp", false, true, false, false, true, 8, 88, 86},
        InputCase{"LeftAndRightBothRun", false, false, false, true, true, 0, 88, 88},
        InputCase{"HorizontalBlockedTriesDown", false, false, true, true, true, 12, 88, 90},
        // Off the centre. Up steps in the free zone, then blocked down's report replaces
        // it, so right runs and its assist pulls the player back onto the centre line.
        InputCase{"UpStepsDownBlockedStillTriesRight", true, true, true, false, true, 2, 88, 88, 88,
                  92},
        InputCase{"LeftStepsRightBlockedStillTriesDown", false, false, true, true, true, 8, 88, 88,
                  92, 88},
        // An assist slide is a move: the second axis is not tried.
        InputCase{"UpAssistCountsAsAMove", true, true, false, false, true, 0, 90, 88, 92, 88},
        InputCase{"UpTooFarForTheAssistTriesRight", true, true, false, false, true, 0, 96, 88, 94,
                  88}),
    [](const ::testing::TestParamInfo<InputCase>& info) { return info.param.name; });

// A death cuts any clock showing more than 0:06 down to 0:04. So 2:30, 1:00 and 0:07 all become
// 0:04, while 0:06, 0:03 and 0:00 stay as they are.
TEST_F(TickTest, TheClockIsCutAfterADeathOnlyWhenItShowsMoreThanSixSeconds) {
    struct Case {
        int min, sec, wantMin, wantSec;
    };
    for (const Case& c : {Case{2, 30, 0, 4}, Case{1, 0, 0, 4}, Case{0, 7, 0, 4}, Case{0, 6, 0, 6},
                          Case{0, 3, 0, 3}, Case{0, 0, 0, 0}}) {
        SetUp();
        st.clockMin = c.min;
        st.clockSec = c.sec;
        place(1, 88, 88);
        // A flame with timer 5 right under the player kills it within this tick.
        setFlame(5, 5, 5);
        ticks(1);
        ASSERT_FALSE(st.player1.alive);
        EXPECT_EQ(st.clockMin, c.wantMin) << c.min << ":" << c.sec;
        EXPECT_EQ(st.clockSec, c.wantSec) << c.min << ":" << c.sec;
    }
}

// For each choice of dead player, the dead one neither moves nor turns, and its facing stays down.
// The survivor steps from 88 to 86, and no bomb appears under either player, though both hold
// bomb.
TEST_F(TickTest, AfterADeathTheSurvivorMovesButNobodyPlacesBombs) {
    for (int dead : {1, 2}) {
        SetUp();
        // Maps 1 to 2 and 2 to 1.
        const int living = 3 - dead;
        match.player(dead).alive = false;
        place(dead, 56, 56);   // (3, 3), open to the left
        place(living, 88, 88); // (5, 5), open to the left
        press(dead, {.left = true, .bomb = true});
        press(living, {.left = true, .bomb = true});
        ticks(1);
        EXPECT_EQ(match.player(dead).x, 56) << "player " << dead << " dead";
        EXPECT_EQ(match.player(dead).facing, Facing::down) << "player " << dead << " dead";
        EXPECT_EQ(match.player(living).x, 86) << "player " << dead << " dead";
        EXPECT_EQ(st.bombs[3][3].fuse, -1);
        EXPECT_EQ(st.bombs[5][5].fuse, -1);
        EXPECT_EQ(st.player1.bombsOut + st.player2.bombsOut, 0);
    }
}

// From x 40 to x 104 is 64 pixels, which takes 32 ticks at 2 pixels each. The walk crosses two
// bomb and two fire bonuses, ending at maxBombs 3 and power 4 with four pickup cues.
TEST_F(TickTest, EveryPickupAddsOneMore) {
    // Two of each bonus in a row: both counts climb past the value of the first pickup.
    place(1, 40, 88); // (5, 2)
    st.arena[5][3] = cellBonusBomb;
    st.arena[5][4] = cellBonusFire;
    st.arena[5][5] = cellBonusBomb;
    st.arena[5][6] = cellBonusFire;
    press(1, {.right = true});
    ticks(32); // to the centre of (5, 6)
    EXPECT_EQ(st.player1.x, 104);
    EXPECT_EQ(st.player1.maxBombs, 3);
    EXPECT_EQ(st.player1.power, 4);
    EXPECT_EQ(output.cues, (std::vector<int>{2, 2, 2, 2}));
    for (int c = 3; c <= 6; ++c)
        EXPECT_EQ(st.arena[5][c], cellEmpty) << c;
}

// Forty ticks at 2 pixels cover 80 pixels, five cells. A bomb is dropped in each of columns 2, 3
// and 4, which reaches maxBombs 3, so (5, 5) stays empty.
TEST_F(TickTest, HoldingTheBombKeyWhileWalkingDropsOneBombPerCell) {
    st.player1.maxBombs = 3;
    place(1, 40, 88); // (5, 2)
    press(1, {.right = true, .bomb = true});
    ticks(40); // five cells to the right
    EXPECT_EQ(st.player1.bombsOut, 3);
    EXPECT_EQ(st.arena[5][2], cellBomb);
    EXPECT_EQ(st.arena[5][3], cellBomb);
    EXPECT_EQ(st.arena[5][4], cellBomb);
    EXPECT_EQ(st.arena[5][5], cellEmpty);
}

// SetUp left animTick at 1, so ten ticks run 2 through 9, wrap to 0, then reach 1. Each tick
// counts one frame.
TEST_F(TickTest, TheAnimationTickCountsToNineAndWraps) {
    for (int want : {2, 3, 4, 5, 6, 7, 8, 9, 0, 1}) { // one tick already ran
        ticks(1);
        EXPECT_EQ(st.animTick, want);
    }
    EXPECT_EQ(output.frames, 10);
}

// A frame of 3 with stepToggle set advances to 4 on a walking tick, and a living player shows it
// as 0.
TEST_F(TickTest, WalkFrameFourIsDrawnAsZeroAndTheDeathCountdownRuns) {
    for (int n : {1, 2}) {
        SetUp();
        PlayerState& p = match.player(n);
        // A living player whose frame reaches 4 is drawn with 0.
        place(n, 88, 88);
        p.frame = 3;
        p.stepToggle = true;
        press(n, {.right = true});
        ticks(1);
        EXPECT_EQ(p.frame, 0) << "player " << n;

        // One that dies in that tick keeps 4; its countdown runs 13 ticks and then rests.
        p.frame = 3;
        p.stepToggle = true;
        setFlame(5, 6, 10);
        // Two pixels right of 94 is 96, the left edge of (5, 6), so the step lands in the flame.
        place(n, 94, 88); // one step from (5, 6)
        ticks(1);
        ASSERT_FALSE(p.alive) << "player " << n;
        EXPECT_EQ(p.frame, 4) << "player " << n;
        // The countdown is 11 after the death tick. It is 0 after 11 more ticks and -1 after one
        // more, and it stays -1 after that.
        EXPECT_EQ(p.deathTimer, 11) << "player " << n;
        ticks(11);
        EXPECT_EQ(p.deathTimer, 0) << "player " << n;
        ticks(1);
        EXPECT_EQ(p.deathTimer, -1) << "player " << n;
        ticks(3);
        EXPECT_EQ(p.deathTimer, -1) << "player " << n;
    }
}

// 300 clock seconds bring the clock to 0:00 with no output call. The 301st turns it to -1:59,
// stops both timers and shows banner2 in that order.
TEST_F(TickTest, TheRoundClockRunsFiveMinutesAndOneSecond) {
    for (int i = 0; i < 300; ++i)
        match.clockSecond();
    EXPECT_EQ(st.clockMin, 0);
    EXPECT_EQ(st.clockSec, 0);
    EXPECT_TRUE(output.calls.empty());
    match.clockSecond();
    EXPECT_EQ(st.clockMin, -1);
    EXPECT_EQ(st.clockSec, 59);
    EXPECT_EQ(output.calls,
              (std::vector<std::string>{"off gameTick", "off roundClock", "banner2"}));
    EXPECT_EQ(st.screen, Screen::roundOver);
}

// A death at 2:37 cuts the clock to 0:04. Four seconds later the round is still running, and the
// fifth second ends it. Band 0 with a win for player 1 when player 2 died, band 1 with a win for
// player 2 when player 1 died.
TEST_F(TickTest, TheSurvivorWinsAtTheFifthSecondAfterACutDeath) {
    struct Case {
        int dead; // who dies at 2:37
        int band;
        int wins1, wins2;
    };
    for (const Case& c : {Case{2, 0, 1, 0}, Case{1, 1, 0, 1}}) {
        SetUp();
        st.clockMin = 2;
        st.clockSec = 37;
        place(c.dead, 88, 88);
        setFlame(5, 5, 5);
        ticks(1);
        ASSERT_FALSE(match.player(c.dead).alive);
        for (int i = 0; i < 4; ++i)
            match.clockSecond();
        EXPECT_NE(st.screen, Screen::roundOver);
        match.clockSecond();
        EXPECT_EQ(st.screen, Screen::roundOver);
        EXPECT_EQ(output.calls.back(), "banner" + std::to_string(c.band));
        EXPECT_EQ(st.wins1, c.wins1);
        EXPECT_EQ(st.wins2, c.wins2);
        // The win counts are reset by hand because the next case expects exactly one win.
        st.wins1 = st.wins2 = 0;
    }
}

// Player 1 dies at 2:37 (cut to 0:04), and two seconds later, at 0:02, player 2 dies too. The
// second death does not raise the clock back to 0:04. The remaining three seconds end the round as
// a draw, banner2 with no wins.
TEST_F(TickTest, ASecondDeathBeforeTheEndMakesADraw) {
    st.clockMin = 2;
    st.clockSec = 37;
    place(1, 88, 88);
    setFlame(5, 5, 5);
    ticks(1);
    match.clockSecond();
    match.clockSecond();
    place(2, 120, 88);
    setFlame(5, 7, 5);
    ticks(1);
    EXPECT_EQ(st.clockSec, 2); // not raised again
    for (int i = 0; i < 3; ++i)
        match.clockSecond();
    EXPECT_EQ(output.calls.back(), "banner2");
    EXPECT_EQ(st.wins1 + st.wins2, 0);
}

} // namespace
} // namespace quorvane::test
