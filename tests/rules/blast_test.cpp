#include "rules/random.h"
#include "tests/rules/fixture.h"

#include <cstring>

namespace quorvane::test {
namespace {

// An open round whose first tick (the silent one) has already run.
class BlastTest : public MatchTest {
  protected:
    void SetUp() override {
        openRound();
        ticks(1);
        ASSERT_FALSE(st.roundStarting);
        // Keep the players out of the way, in the far corners.
        output.cues.clear();
    }

    struct Flame {
        int row, col;
        FirePiece piece;
    };
    void expectFlames(std::initializer_list<Flame> flames, int timer) {
        for (const Flame& f : flames) {
            EXPECT_EQ(st.arena[f.row][f.col], cellFire) << f.row << "," << f.col;
            EXPECT_EQ(st.fires[f.row][f.col].piece, f.piece) << f.row << "," << f.col;
            EXPECT_EQ(st.fires[f.row][f.col].timer, timer) << f.row << "," << f.col;
        }
    }
    int burning() const {
        int n = 0;
        for (int r = 0; r <= 18; ++r)
            for (int c = 0; c <= 18; ++c)
                n += st.arena[r][c] == cellFire;
        return n;
    }
};

TEST_F(BlastTest, ReachTwoInTheOpenLaysAFullCross) {
    putBomb(5, 5, 1, 2, 0);
    st.fires[5][5].bonus = bonusFire; // left from an earlier flame: the centre hides nothing
    ticks(1);
    expectFlames({{5, 5, FirePiece::centre},
                  {6, 5, FirePiece::vertical},
                  {7, 5, FirePiece::endDown},
                  {4, 5, FirePiece::vertical},
                  {3, 5, FirePiece::endUp},
                  {5, 6, FirePiece::horizontal},
                  {5, 7, FirePiece::endRight},
                  {5, 4, FirePiece::horizontal},
                  {5, 3, FirePiece::endLeft}},
                 13);
    EXPECT_EQ(burning(), 9);
    EXPECT_EQ(st.bombs[5][5].fuse, -1);
    EXPECT_EQ(st.player1.bombsOut, 0);
    EXPECT_EQ(output.cues, std::vector<int>{1});
    ticks(13);
    expectFlames({{5, 5, FirePiece::centre}}, 0);
    ticks(1);
    EXPECT_EQ(burning(), 0);
    EXPECT_EQ(st.arena[5][5], cellEmpty);
}

TEST_F(BlastTest, WallsStopArmsAndTakeTheLastPieceAway) {
    putBomb(5, 4, 1, 2, 0);     // pillars right above and below
    putBomb(3, 1, 2, 3, 0);     // the ring two cells above
    st.arena[7][4] = cellBrick; // behind the pillar below: out of reach, so no draw
    const int before = random.calls;
    ticks(1);
    EXPECT_EQ(st.arena[4][4], cellWall);
    EXPECT_EQ(st.arena[6][4], cellWall);
    EXPECT_EQ(st.fires[4][4].timer, -1);
    EXPECT_EQ(st.arena[7][4], cellBrick);
    EXPECT_EQ(random.calls, before);
    expectFlames({{5, 6, FirePiece::endRight}, {5, 2, FirePiece::endLeft}}, 13);
    // Reach 3 toward a wall at distance 3: inner pieces only.
    expectFlames({{2, 1, FirePiece::vertical}, {1, 1, FirePiece::vertical}}, 13);
    EXPECT_EQ(st.arena[0][1], cellWall);
}

TEST_F(BlastTest, TheFirstBrickBurnsAndShieldsWhatLiesBehind) {
    st.arena[6][5] = cellBrick;
    st.arena[7][5] = cellBrick;
    putBomb(5, 5, 1, 3, 0);
    random.push({3}); // the roll: nothing hidden
    const int before = random.calls;
    ticks(1);
    expectFlames({{6, 5, FirePiece::brick}}, 13);
    EXPECT_EQ(st.fires[6][5].bonus, bonusNone);
    EXPECT_EQ(st.arena[7][5], cellBrick);
    EXPECT_EQ(random.calls - before, 1);
}

TEST_F(BlastTest, ABurningBrickOpensItsBonusAndStopsLaterArms) {
    st.arena[5][7] = cellBrick;
    putBomb(5, 5, 1, 3, 0);
    random.push({0, 0}); // a hidden extra bomb
    ticks(1);
    EXPECT_EQ(st.fires[5][7].bonus, bonusBomb);
    // A second blast meanwhile stops in front of the burning brick and rolls nothing.
    putBomb(5, 9, 2, 3, 0);
    ticks(1);
    EXPECT_EQ(st.arena[5][8], cellFire);
    EXPECT_EQ(st.fires[5][7].piece, FirePiece::brick);
    EXPECT_EQ(st.fires[5][7].timer, 12);
    EXPECT_TRUE(random.queue.empty());
    ticks(12);
    EXPECT_EQ(st.arena[5][7], cellFire); // 14 frames: ticks T to T + 13
    ticks(1);
    EXPECT_EQ(st.arena[5][7], cellBonusBomb);
}

TEST_F(BlastTest, ABurningBrickStopsALaterArmWithOpenFloorBehindIt) {
    st.arena[5][7] = cellBrick;
    putBomb(3, 7, 1, 2, 0); // sets the brick on fire from above
    random.push({3});       // the roll: nothing hidden
    ticks(1);
    ASSERT_EQ(st.fires[5][7].piece, FirePiece::brick);
    putBomb(5, 9, 2, 3, 0); // its left arm meets the burning brick
    ticks(1);
    expectFlames({{5, 8, FirePiece::horizontal}}, 13);
    EXPECT_EQ(st.fires[5][7].piece, FirePiece::brick);
    EXPECT_EQ(st.fires[5][7].timer, 12);
    EXPECT_EQ(st.arena[5][6], cellEmpty);
    EXPECT_EQ(st.arena[5][5], cellEmpty);
}

TEST_F(BlastTest, AnOpenBonusInAnArmIsDestroyed) {
    for (int bonus : {cellBonusBomb, cellBonusFire}) {
        SetUp();
        st.arena[5][6] = bonus;
        putBomb(5, 5, 1, 2, 0);
        ticks(1);
        expectFlames({{5, 6, FirePiece::horizontal}, {5, 7, FirePiece::endRight}}, 13);
        ticks(14);
        EXPECT_EQ(st.arena[5][6], cellEmpty) << "bonus " << bonus;
    }
}

TEST_F(BlastTest, ABombKeepsTheReachItsOwnerHadWhenPlacingIt) {
    st.player1.maxBombs = 2;
    place(1, 88, 88); // (5, 5): a bomb of reach 2
    press(1, {.bomb = true});
    ticks(1);
    place(1, 184, 184); // (11, 11): an extra reach, picked up just before the bomb goes down
    st.arena[11][11] = cellBonusFire;
    ticks(1);
    ASSERT_EQ(st.player1.power, 3);
    ASSERT_EQ(st.bombs[11][11].fuse, fuseStart);
    release(1);
    place(1, 280, 24); // (1, 17), out of the way
    ticks(86);         // the first bomb burst a tick ago, the second in this one
    expectFlames(
        {{7, 5, FirePiece::endDown}, {3, 5, FirePiece::endUp}, {5, 7, FirePiece::endRight}}, 12);
    EXPECT_EQ(st.arena[8][5], cellEmpty);
    expectFlames({{13, 11, FirePiece::vertical},
                  {14, 11, FirePiece::endDown},
                  {8, 11, FirePiece::endUp},
                  {11, 14, FirePiece::endRight},
                  {11, 8, FirePiece::endLeft}},
                 13);
    EXPECT_EQ(st.arena[15][11], cellEmpty);
    EXPECT_EQ(st.arena[11][15], cellEmpty);
}

TEST_F(BlastTest, AnArmPassesOverAnEarlierFlameWithoutRenewingIt) {
    st.arena[5][7] = cellFire;
    st.fires[5][7] = FireSlot{5, FirePiece::vertical, bonusNone};
    putBomb(5, 5, 1, 2, 0);
    ticks(1);
    expectFlames({{5, 6, FirePiece::horizontal}}, 13);
    EXPECT_EQ(st.fires[5][7].timer, 4); // kept, only counted down
    EXPECT_EQ(st.fires[5][7].piece, FirePiece::vertical);
    EXPECT_EQ(st.arena[5][8], cellEmpty);
}

TEST_F(BlastTest, AnArmGoesOnBeyondAnEarlierFlame) {
    st.arena[5][7] = cellFire;
    st.fires[5][7] = FireSlot{5, FirePiece::vertical, bonusNone};
    putBomb(5, 5, 1, 3, 0);
    ticks(1);
    expectFlames({{5, 8, FirePiece::endRight}}, 13);
}

TEST_F(BlastTest, ABombSetOffLaterInThePassBurstsTwiceInTheSameTick) {
    putBomb(5, 5, 1, 1, 0);
    putBomb(6, 5, 2, 1, 50); // same column, next row: visited after (5, 5)
    ticks(1);
    EXPECT_EQ(output.cues, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(st.bombs[6][5].fuse, -1);
    EXPECT_EQ(st.player1.bombsOut, 0);
    EXPECT_EQ(st.player2.bombsOut, 0); // given back once, at the first burst
    expectFlames({{6, 5, FirePiece::centre}, {7, 5, FirePiece::endDown}, {5, 5, FirePiece::centre}},
                 13);
    ticks(14);
    EXPECT_EQ(burning(), 0);
}

TEST_F(BlastTest, ABombSetOffBehindThePassBurstsAgainInTheNextTick) {
    putBomb(6, 5, 1, 1, 0);
    putBomb(5, 5, 2, 1, 50); // already visited when (6, 5) bursts
    ticks(1);
    EXPECT_EQ(output.cues, (std::vector<int>{1, 1}));
    EXPECT_EQ(st.bombs[5][5].fuse, 0);
    EXPECT_EQ(st.arena[5][5], cellFire);
    EXPECT_EQ(st.player2.bombsOut, 0);
    output.cues.clear();
    ticks(1);
    EXPECT_EQ(output.cues, std::vector<int>{1});
    EXPECT_EQ(st.bombs[5][5].fuse, -1);
    EXPECT_EQ(st.player2.bombsOut, 0);
    expectFlames({{5, 5, FirePiece::centre}}, 13);
    ticks(13);
    EXPECT_EQ(st.arena[6][5], cellEmpty); // the first bomb's 14 frames are over
    EXPECT_EQ(st.arena[5][5], cellFire);  // the twice-burst centre burns 15
    ticks(1);
    EXPECT_EQ(st.arena[5][5], cellEmpty);
}

TEST_F(BlastTest, TheSecondBurstLaysTheArmBeyondAThirdBomb) {
    putBomb(5, 5, 1, 1, 0);
    putBomb(5, 6, 2, 3, 50); // reach 3
    putBomb(5, 7, 1, 1, 50); // stops the first burst of (5, 6)
    ticks(1);
    EXPECT_EQ(output.cues, (std::vector<int>{1, 1, 1, 1, 1}));
    // (5, 8) was laid by (5, 7) as its end; (5, 9) only by the second burst of (5, 6).
    expectFlames(
        {{5, 7, FirePiece::centre}, {5, 8, FirePiece::endRight}, {5, 9, FirePiece::endRight}}, 13);
    EXPECT_EQ(st.arena[5][10], cellEmpty);
    EXPECT_EQ(st.player1.bombsOut, 0);
    EXPECT_EQ(st.player2.bombsOut, 0);
}

TEST_F(BlastTest, TheFusePassGoesColumnByColumn) {
    // Two bombs due in one tick whose flames meet at (5, 5). The one in the earlier column
    // but the later row bursts first; the later arm passes over the flame it finds.
    putBomb(3, 5, 1, 2, 0); // down arm ends at (5, 5)
    putBomb(5, 3, 2, 2, 0); // right arm ends at (5, 5)
    ticks(1);
    expectFlames(
        {{5, 5, FirePiece::endRight}, {4, 5, FirePiece::vertical}, {5, 4, FirePiece::horizontal}},
        13);
}

TEST_F(BlastTest, ArmsAreLaidDownUpRightLeftAndTakeTheDrawsInThatOrder) {
    struct Case {
        std::initializer_list<int> draws;
        int down, up, right, left; // the bonus each brick hides
    };
    // Two deals so that no other order of the arms gives the same four bonuses.
    for (const Case& c : {Case{{0, 0, 3, 0, 1, 1}, bonusBomb, bonusNone, bonusFire, bonusNone},
                          Case{{2, 0, 0, 4, 0, 1}, bonusNone, bonusBomb, bonusNone, bonusFire}}) {
        SetUp();
        st.arena[7][5] = cellBrick;
        st.arena[3][5] = cellBrick;
        st.arena[5][7] = cellBrick;
        st.arena[5][3] = cellBrick;
        putBomb(5, 5, 1, 2, 0);
        random.push(c.draws);
        ticks(1);
        EXPECT_TRUE(random.queue.empty());
        EXPECT_EQ(st.fires[7][5].bonus, c.down);
        EXPECT_EQ(st.fires[3][5].bonus, c.up);
        EXPECT_EQ(st.fires[5][7].bonus, c.right);
        EXPECT_EQ(st.fires[5][3].bonus, c.left);
    }
}

TEST_F(BlastTest, BurstsWhileTheRoundStartsAreSilent) {
    st.roundStarting = true;
    putBomb(5, 5, 1, 1, 0);
    match.burst(5, 5);
    EXPECT_TRUE(output.cues.empty());
}

TEST_F(BlastTest, PlacingIsRefusedByADeadPlayerAnOccupiedSlotOrNoBombLeft) {
    place(1, 88, 88); // (5, 5)
    match.placeBomb(1);
    EXPECT_EQ(st.arena[5][5], cellBomb);
    EXPECT_EQ(st.bombs[5][5].fuse, fuseStart);
    EXPECT_EQ(st.bombs[5][5].power, 2);
    EXPECT_EQ(st.bombs[5][5].owner, 1);
    EXPECT_EQ(st.player1.bombsOut, 1);

    place(2, 88, 88);
    match.placeBomb(2); // the slot is taken
    EXPECT_EQ(st.bombs[5][5].owner, 1);
    EXPECT_EQ(st.player2.bombsOut, 0);

    place(1, 120, 88); // (5, 7): no bomb left
    match.placeBomb(1);
    EXPECT_EQ(st.arena[5][7], cellEmpty);

    place(2, 120, 88);
    st.player1.alive = false; // either death stops both players
    match.placeBomb(2);
    EXPECT_EQ(st.arena[5][7], cellEmpty);
}

TEST(BonusRoll, HidesNothingFourTimesInFive) {
    SystemRandom source(12345);
    RecordingOutput sink;
    Match m(source, sink, sink, sink);
    int kinds[3] = {};
    const int rolls = 200000;
    for (int i = 0; i < rolls; ++i) {
        m.drawHiddenBonus(5, 5);
        ++kinds[m.st.fires[5][5].bonus];
    }
    EXPECT_NEAR(kinds[bonusNone] / double(rolls), 0.8, 0.005);
    EXPECT_NEAR(kinds[bonusBomb] / double(rolls), 0.1, 0.005);
    EXPECT_NEAR(kinds[bonusFire] / double(rolls), 0.1, 0.005);
}

TEST(BonusRoll, DrawsTwiceOnlyWhenTheFirstDrawIsZero) {
    struct Case {
        std::initializer_list<int> draws;
        int bonus;
        int calls;
    };
    for (const Case& c : {Case{{4}, bonusNone, 1}, Case{{1}, bonusNone, 1},
                          Case{{0, 0}, bonusBomb, 2}, Case{{0, 1}, bonusFire, 2}}) {
        ScriptedRandom draws;
        RecordingOutput sink;
        Match m(draws, sink, sink, sink);
        draws.push(c.draws);
        m.drawHiddenBonus(3, 3);
        EXPECT_EQ(m.st.fires[3][3].bonus, c.bonus);
        EXPECT_EQ(draws.calls, c.calls);
    }
}

TEST(FirstTick, SlotsOutsideTheArenaBurstOnceAndSilently) {
    ScriptedRandom draws;
    RecordingOutput sink;
    Match m(draws, sink, sink, sink);
    draws.pushRepeated(1, 260);
    m.startRound();
    MatchState before = m.st;
    m.tick({}, {});
    EXPECT_TRUE(sink.cues.empty());
    for (int r = 0; r <= 18; ++r)
        for (int c = 0; c <= 18; ++c)
            EXPECT_EQ(m.st.arena[r][c], before.arena[r][c]) << r << "," << c;
    int centres = 0;
    for (int r = 0; r < tableSize; ++r) {
        for (int c = 0; c < tableSize; ++c) {
            if (r <= 18 && c <= 18)
                continue;
            if (m.st.fires[r][c].timer == 13) {
                ++centres;
                EXPECT_TRUE(r >= 1 && c >= 1) << r << "," << c;
                EXPECT_EQ(m.st.bombs[r][c].fuse, -1);
            }
        }
    }
    EXPECT_EQ(centres, 76);
    for (auto [r, c] : {std::pair{0, 19}, {0, 20}, {19, 0}, {20, 0}})
        EXPECT_EQ(m.st.fires[r][c].timer, -1);
    EXPECT_EQ(m.st.player1.bombsOut, 0);
    EXPECT_EQ(m.st.player2.bombsOut, 0);
    for (int i = 0; i < 14; ++i)
        m.tick({}, {});
    for (int r = 0; r < tableSize; ++r)
        for (int c = 0; c < tableSize; ++c)
            if (r > 18 || c > 18) {
                EXPECT_EQ(m.st.fires[r][c].timer, -1) << r << "," << c;
            }
}

} // namespace
} // namespace quorvane::test
