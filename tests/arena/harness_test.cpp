// The arena's harness: commands reach the rules, rounds run to their result reproducibly,
// and deaths are put down to the right bombs.
#include "tools/arena/harness.h"
#include "tests/ai/position.h"
#include "tests/support/recording_ports.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvane::test {
namespace {

// Always returns n - 1, the top of the range below n.
class NoBonus final : public RandomSource {
  public:
    int draw(int n) override { return n - 1; }
};

// Idle sides never drop a bomb, so the round runs until the clock passes zero and ends without a
// winner (winner 0). The third argument is the round's seed.
TEST(PlayRound, TwoIdlePlayersDrawWhenTheClockPassesZero) {
    const arena::RoundResult r =
        arena::playRound(arena::Side{arena::Side::idle}, arena::Side{arena::Side::idle}, 5);
    EXPECT_EQ(r.winner, 0);
    // 5:00 and one more second, in 35-ms ticks: 301000 / 35 = 8600.
    EXPECT_EQ(r.ticks, 8600);
    EXPECT_FALSE(r.side[0].died);
    EXPECT_FALSE(r.side[1].died);
    // Side 0 is asked for one decision per tick, so its decisions equal the ticks.
    EXPECT_EQ(r.side[0].decisions, 8600);
}

TEST(PlayRound, TheSameSeedPlaysTheSameRound) {
    const arena::Side hard{arena::Side::computer, ai::Level::hard};
    const arena::Side walker{arena::Side::walker};
    // The same roundSeed twice gives identical rounds, while changing either of its arguments
    // gives a different seed.
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        const arena::RoundResult a = arena::playRound(hard, walker, arena::roundSeed(9, seed));
        const arena::RoundResult b = arena::playRound(hard, walker, arena::roundSeed(9, seed));
        EXPECT_EQ(a.winner, b.winner);
        EXPECT_EQ(a.ticks, b.ticks);
        EXPECT_EQ(a.side[1].died, b.side[1].died);
        EXPECT_EQ(a.side[1].ownBomb, b.side[1].ownBomb);
    }
    EXPECT_NE(arena::roundSeed(9, 1), arena::roundSeed(9, 2));
    EXPECT_NE(arena::roundSeed(9, 1), arena::roundSeed(10, 1));
}

// Presses the bomb key in the listed ticks and nothing else.
class Dropper final : public arena::Controller {
  public:
    explicit Dropper(std::vector<int> ticks) : ticks_(std::move(ticks)) {}
    PlayerCommand decide(const MatchState&) override {
        PlayerCommand c;
        for (int t : ticks_)
            c.bomb = c.bomb || t == tick_;
        ++tick_;
        return c;
    }

  private:
    std::vector<int> ticks_;
    int tick_ = 0;
};

// One case: the board, the ticks in which each player drops a bomb, and the outcome expected for
// player 1 (died, to its own bomb, to the other's) and for player 2 (died).
struct Death {
    const char* name;
    Position position;
    std::vector<int> drops1;
    std::vector<int> drops2;
    bool died1, own1, other1, died2;
};

TEST(PlayRound, DeathsArePutDownToTheBombsWhoseCrossKilled) {
    const Death deaths[] = {
        {"its own bomb",
         Position({"", "", "", "", "", "", "", "", "", "#...1....", ""}),
         {0},
         {},
         true,
         true,
         false,
         false},
        {"the other player's bomb (its owner, standing on it, dies too)",
         Position({"", "", "", "", "", "", "", "", "", "#...1.2..", ""}),
         {},
         {0},
         true,
         false,
         true,
         true},
        {"both bombs burst in the same tick: each death to the cross that reached it",
         Position({"", "", "", "", "", "", "", "", "", "#...1...2....", ""}),
         {0},
         {0},
         true,
         true,
         false,
         true},
        {"nobody drops: nobody dies",
         Position({"", "", "", "", "", "", "", "", "", "#...1...2....", ""}),
         {},
         {},
         false,
         false,
         false,
         false},
    };
    for (const Death& d : deaths) {
        NoBonus random;
        test::RecordingPorts output;
        Match match(random, output, output, output);
        // The position's state replaces the new match's, and the clock is then set to 0:06, so
        // every case ends within a few seconds.
        match.st = d.position.st;
        match.st.clockMin = 0;
        match.st.clockSec = 6; // the round ends on its own after the fuse and flames
        Dropper one(d.drops1);
        Dropper two(d.drops2);
        // playOn runs this prepared match with the two controllers until the round ends and
        // returns its result.
        const arena::RoundResult r = arena::playOn(match, one, two);
        EXPECT_EQ(r.side[0].died, d.died1) << d.name;
        EXPECT_EQ(r.side[0].ownBomb, d.own1) << d.name;
        EXPECT_EQ(r.side[0].otherBomb, d.other1) << d.name;
        EXPECT_EQ(r.side[1].died, d.died2) << d.name;
    }
}

} // namespace
} // namespace quorvane::test
