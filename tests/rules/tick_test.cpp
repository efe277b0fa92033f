#include "fixture.h"

namespace quorvane::test {
namespace {

class TickTest : public MatchTest {
  protected:
    void SetUp() override {
        st.screen = Screen::battle;
        openRound();
        ticks(1);
        output.cues.clear();
        output.frames = 0;
    }
    void setFlame(int row, int col, int timer, int bonus = bonusNone) {
        st.arena[row][col] = cellFire;
        st.fires[row][col] = FireSlot{timer, FirePiece::horizontal, bonus};
    }
};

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
        input1.right = true;
        setFlame(3, 4, c.timer, c.bonus);
        ticks(1);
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

TEST_F(TickTest, AFreshFlameKillsInTheTickOfTheBurst) {
    place(2, 104, 88); // (5, 6)
    putBomb(5, 5, 1, 1, 0);
    ticks(1);
    EXPECT_FALSE(st.player2.alive);
    EXPECT_EQ(output.cues, (std::vector<int>{1, 3}));
}

TEST_F(TickTest, APlayerOnItsOwnBombDiesWhenItBursts) {
    place(1, 88, 88);
    input1.bomb = true;
    ticks(1);
    input1.bomb = false;
    ASSERT_EQ(st.arena[5][5], cellBomb);
    ticks(85);
    EXPECT_TRUE(st.player1.alive);
    EXPECT_EQ(st.bombs[5][5].fuse, 0);
    EXPECT_EQ(st.arena[5][5], cellBomb);
    ticks(1); // tick T + 86
    EXPECT_FALSE(st.player1.alive);
    EXPECT_EQ(st.player1.bombsOut, 0);
}

TEST_F(TickTest, PlayerOneComesFirstForBonusesAndBombs) {
    place(1, 88, 88);
    place(2, 88, 88);
    st.arena[5][5] = cellBonusBomb;
    input1.bomb = true;
    input2.bomb = true;
    ticks(1);
    EXPECT_EQ(st.player1.maxBombs, 2);
    EXPECT_EQ(st.player2.maxBombs, 1);
    EXPECT_EQ(output.cues, std::vector<int>{2});
    EXPECT_EQ(st.bombs[5][5].owner, 1);
    EXPECT_EQ(st.player1.bombsOut, 1);
    EXPECT_EQ(st.player2.bombsOut, 0);
}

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

struct InputCase {
    const char* name;
    bool verticalFirst, up, down, left, right;
    int blocked; // bit 0 up, 1 down, 2 left, 3 right: that neighbour of (5, 5) is a brick
    int wantX, wantY;
};

void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.name;
}

class InputTable : public TickTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(InputTable, ResolvesTheAxesByPriority) {
    const InputCase& c = GetParam();
    place(1, 88, 88);
    if (c.blocked & 1)
        st.arena[4][5] = cellBrick;
    if (c.blocked & 2)
        st.arena[6][5] = cellBrick;
    if (c.blocked & 4)
        st.arena[5][4] = cellBrick;
    if (c.blocked & 8)
        st.arena[5][6] = cellBrick;
    const PlayerState& p = st.player1;
    input1 = PlayerCommand{c.up, c.down, c.left, c.right, false, c.verticalFirst};
    ticks(1);
    EXPECT_EQ(p.x, c.wantX);
    EXPECT_EQ(p.y, c.wantY);
}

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
        InputCase{"HorizontalBlockedTriesDown", false, false, true, true, true, 12, 88, 90}),
    [](const ::testing::TestParamInfo<InputCase>& info) { return info.param.name; });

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
        setFlame(5, 5, 5);
        ticks(1);
        ASSERT_FALSE(st.player1.alive);
        EXPECT_EQ(st.clockMin, c.wantMin) << c.min << ":" << c.sec;
        EXPECT_EQ(st.clockSec, c.wantSec) << c.min << ":" << c.sec;
    }
}

TEST_F(TickTest, AfterADeathTheSurvivorMovesButNobodyPlacesBombs) {
    st.player1.alive = false;
    place(2, 88, 88);
    input2.bomb = true;
    input2.left = true;
    input1.bomb = true;
    ticks(1);
    EXPECT_EQ(st.player2.x, 86);
    EXPECT_EQ(st.bombs[5][5].fuse, -1);
    EXPECT_EQ(st.player2.bombsOut, 0);
}

TEST_F(TickTest, HoldingTheBombKeyWhileWalkingDropsOneBombPerCell) {
    st.player1.maxBombs = 3;
    place(1, 40, 88); // (5, 2)
    input1.right = true;
    input1.bomb = true;
    ticks(40); // five cells to the right
    EXPECT_EQ(st.player1.bombsOut, 3);
    EXPECT_EQ(st.arena[5][2], cellBomb);
    EXPECT_EQ(st.arena[5][3], cellBomb);
    EXPECT_EQ(st.arena[5][4], cellBomb);
    EXPECT_EQ(st.arena[5][5], cellEmpty);
}

TEST_F(TickTest, AnimationCountersAndTheDeathCountdown) {
    for (int want : {2, 3, 4, 5, 6, 7, 8, 9, 0, 1}) { // one tick already ran
        ticks(1);
        EXPECT_EQ(st.animTick, want);
    }
    EXPECT_EQ(output.frames, 10);

    // A living player whose frame reaches 4 is drawn with 0.
    place(1, 88, 88);
    st.player1.frame = 3;
    st.player1.stepToggle = true;
    input1.right = true;
    ticks(1);
    EXPECT_EQ(st.player1.frame, 0);

    // One that dies in that tick keeps 4; its countdown runs 13 ticks and then rests.
    st.player1.frame = 3;
    st.player1.stepToggle = true;
    setFlame(5, 6, 10);
    place(1, 94, 88); // one step from (5, 6)
    ticks(1);
    ASSERT_FALSE(st.player1.alive);
    EXPECT_EQ(st.player1.frame, 4);
    EXPECT_EQ(st.player1.deathTimer, 11);
    ticks(11);
    EXPECT_EQ(st.player1.deathTimer, 0);
    ticks(1);
    EXPECT_EQ(st.player1.deathTimer, -1);
    ticks(3);
    EXPECT_EQ(st.player1.deathTimer, -1);
}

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
        st.wins1 = st.wins2 = 0;
    }
}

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
