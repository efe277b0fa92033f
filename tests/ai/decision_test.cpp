// The computer player's choices in small positions where the right move is plain, and its
// determinism over a whole round.
#include "ai/computer_player.h"
#include "tools/arena/harness.h"
#include "tests/ai/position.h"
#include "tests/support/recording_ports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace quorvane::test {
namespace {

using ai::ComputerPlayer;
using ai::Level;

class NoBonus final : public RandomSource {
  public:
    int draw(int n) override { return n - 1; }
};

constexpr Level levels[] = {Level::easy, Level::normal, Level::hard};

// What the first command should be.
enum class Expect { up, down, left, right, noBomb };

bool holds(const PlayerCommand& c, Expect e) {
    switch (e) {
    case Expect::up:
        return c.up && !c.down && !c.left && !c.right;
    case Expect::down:
        return c.down && !c.up && !c.left && !c.right;
    case Expect::left:
        return c.left && !c.right && !c.up && !c.down;
    case Expect::right:
        return c.right && !c.left && !c.up && !c.down;
    case Expect::noBomb:
        return !c.bomb;
    }
    return false;
}

struct FirstMove {
    const char* name;
    Position position;
    Expect expect;
};

// Player 1 stands in each drawing; player 2 waits far off in the opposite corner unless
// drawn.
const FirstMove firstMoves[] = {
    {"out of its bomb's cross by the one open side",
     Position({"", "", "", "", "", "", "", "", "+", "#......+1+", "........."})
         .bomb(9, 8, 80, 2, 1),
     Expect::down},
    {"out of the other player's cross, the only way open being up",
     Position({"", "", "", "", "", "", "", "", ".....", "#...+.+1+", "#......+."})
         .bomb(9, 5, 20, 3, 2),
     Expect::up},
    // Halfway from (9,6) to (9,7); the bomb at (9,9) bursts in tick 7 and reaches (9,7):
    // on to (9,7) and up or down is too late, back to (9,6) is out of its reach.
    {"between two cell centres, back the way it came when ahead is a bomb's cross",
     Position({"", "", "", "", "", "", "", "", "", "#+......", ""})
         .bomb(9, 9, 6, 2, 2)
         .pixels(1, 6 * 16 + 12, 9 * 16 + 8),
     Expect::left},
    {"takes the bonus next to it",
     Position({"", "", "", "", "", "", "", "", "", "#......1b...", ""}), Expect::right},
    {"does not drop a bomb in a pocket it cannot leave",
     Position({"###################", "#1.+", "#+#", "#+"}), Expect::noBomb},
    // A corridor closed by bricks at both ends, bricks to burn on either side.
    {"does not drop a bomb when every cell it could reach lies in the cross",
     Position({"", "", "", "", "", "", "", "", "#+#+#", "#.1.+", "#+#+#"}), Expect::noBomb},
};

TEST(Decision, FirstMoves) {
    for (const FirstMove& m : firstMoves)
        for (Level level : levels) {
            ComputerPlayer player(1, level, 1);
            const PlayerCommand c = player.decide(m.position.st);
            EXPECT_TRUE(holds(c, m.expect))
                << m.name << " (" << ai::levelName(level) << "): up " << c.up << " down " << c.down
                << " left " << c.left << " right " << c.right << " bomb " << c.bomb;
        }
}

// Plays the position on the rules for some ticks, player 2 standing still.
struct Played {
    bool alive = true;
    int bombsDropped = 0;
    int tookBonusAt = -1;
};

Played play(const MatchState& start, Level level, int ticks) {
    NoBonus random;
    test::RecordingPorts output;
    Match match(random, output, output, output);
    match.st = start;
    ComputerPlayer player(1, level, 7);
    Played result;
    const int maxBombs = start.player1.maxBombs;
    const int power = start.player1.power;
    for (int t = 1; t <= ticks && match.st.player1.alive; ++t) {
        const PlayerCommand c = player.decide(match.st);
        const int out = match.st.player1.bombsOut;
        match.tick(c, {});
        result.bombsDropped += match.st.player1.bombsOut > out;
        if (result.tookBonusAt < 0 &&
            (match.st.player1.maxBombs > maxBombs || match.st.player1.power > power))
            result.tookBonusAt = t;
    }
    result.alive = match.st.player1.alive;
    return result;
}

struct Survival {
    const char* name;
    Position position;
    int ticks;
    int bonusBy; // the bonus must be taken by this tick (-1: no bonus in the position)
};

const Survival survivals[] = {
    // The flame burns in ticks 1 and 2; stepping right at once enters its cell in tick 4.
    {"walks through a flame that lasts two more ticks only once it is out",
     Position({"", "", "", "", "", "", "", "", "", "#.....1*b.....", ""}, 2), 40, 12},
    // Lasting 6 ticks, stepping at once would enter it burning: it must wait 3 ticks.
    {"waits for a longer flame",
     Position({"", "", "", "", "", "", "", "", "", "#.....1*b.....", ""}, 6), 40, 20},
    {"leaves a cross with a short fuse",
     Position({"", "", "", "", "", "", "", "", "", "#.....1.o.....", ""}).bomb(9, 8, 15, 3, 2), 60,
     -1},
    {"a chain brings the far bomb forward: it leaves that cross too",
     Position({"", "", "", "", "", "", "+++", "+1+", "+.+", "+.+......o.o", "+.+"})
         .bomb(9, 9, 10, 2, 2)
         .bomb(9, 11, 80, 8, 2),
     120, -1},
    {"sealed in with bricks: stays alive and never bombs itself",
     Position({"###################", "#1.+", "#+#", "#+"}), 300, -1},
    // A dead end of four open cells: its own bomb (reach 4) would cover all of them, the
    // other player's reach (1) only the first, so a way out judged by the other's reach
    // walks into its own cross.
    {"a longer reach than the other player's: no bomb whose cross covers every way out",
     Position({"", "", "", "", "", "", "", "", "##+#+#+#", "#+1....+", "##+#+#+#"})
         .power(1, 4)
         .power(2, 1),
     200, -1},
};

TEST(Decision, StaysAliveOnTheRules) {
    for (const Survival& s : survivals)
        for (Level level : levels) {
            const Played p = play(s.position.st, level, s.ticks);
            EXPECT_TRUE(p.alive) << s.name << " (" << ai::levelName(level) << ")";
            if (s.bonusBy >= 0) {
                EXPECT_GE(p.tookBonusAt, 0) << s.name << " (" << ai::levelName(level) << ")";
                EXPECT_LE(p.tookBonusAt, s.bonusBy)
                    << s.name << " (" << ai::levelName(level) << ")";
            }
        }
}

TEST(Decision, HardKillsAPlayerWhoNeverMoves) {
    // Player 2 stands still two cells down an open corridor.
    Position p({"", "", "", "", "", "", "", "", "", "#...1.....", "", "#...2"});
    p.at(2, 11, 4);
    NoBonus random;
    test::RecordingPorts output;
    Match match(random, output, output, output);
    match.st = p.st;
    ComputerPlayer player(1, Level::hard, 3);
    for (int t = 0; t < 400 && match.st.player2.alive; ++t) {
        match.tick(player.decide(match.st), {});
        ASSERT_TRUE(match.st.player1.alive) << "tick " << t;
    }
    EXPECT_FALSE(match.st.player2.alive);
}

TEST(Decision, NeverWritesTheState) {
    Position p({"", "", "", "", "", "", "", "", "", "#...1.o..b", ""});
    p.bomb(9, 6, 30, 2, 2);
    const MatchState before = p.st;
    for (Level level : levels) {
        ComputerPlayer player(1, level, 5);
        for (int t = 0; t < 5; ++t)
            player.decide(p.st);
        EXPECT_EQ(std::memcmp(&before.arena, &p.st.arena, sizeof before.arena), 0);
        EXPECT_EQ(std::memcmp(&before.bombs, &p.st.bombs, sizeof before.bombs), 0);
        EXPECT_EQ(std::memcmp(&before.player1, &p.st.player1, sizeof before.player1), 0);
    }
}

// A whole round between two computer players, twice with the same seeds: the same
// commands tick for tick; another seed for the players changes them.
std::vector<PlayerCommand> roundCommands(arena::Side p1, arena::Side p2, std::uint64_t seed) {
    std::vector<PlayerCommand> commands;
    arena::playRound(p1, p2, seed,
                     [&](const MatchState&, int, const PlayerCommand(&c)[2],
                         const arena::Controller* const(&)[2]) {
                         commands.push_back(c[0]);
                         commands.push_back(c[1]);
                     });
    return commands;
}

TEST(Decision, SameSeedSameCommandsOverAWholeRound) {
    // Every level plays one whole round, twice, with the same seeds.
    const arena::Side rounds[][2] = {
        {{arena::Side::computer, Level::hard}, {arena::Side::computer, Level::easy}},
        {{arena::Side::walker}, {arena::Side::computer, Level::normal}},
    };
    for (const auto& sides : rounds) {
        const auto first = roundCommands(sides[0], sides[1], 11);
        const auto second = roundCommands(sides[0], sides[1], 11);
        ASSERT_GT(first.size(), 200u);
        EXPECT_TRUE(first == second) << sides[0].name() << " against " << sides[1].name();
    }
}

// The seed is the computer's own liking for cells: from the same deal, two seeds play two
// different rounds (easy and normal; hard has no whims and plays the same whatever the seed).
TEST(Decision, TheSeedChangesThePlay) {
    const auto commands = [](Level level, std::uint64_t seed) {
        NoBonus random; // the same deal for both seeds
        test::RecordingPorts output;
        Match match(random, output, output, output);
        match.st.screen = Screen::battle;
        match.startRound();
        const auto me = arena::makeController({arena::Side::computer, level}, 1, seed);
        const auto other = arena::makeController({arena::Side::walker}, 2, 99);
        std::vector<PlayerCommand> seen;
        arena::playOn(match, *me, *other,
                      [&](const MatchState&, int, const PlayerCommand(&c)[2],
                          const arena::Controller* const(&)[2]) { seen.push_back(c[0]); });
        return seen;
    };
    for (Level level : {Level::easy, Level::normal}) {
        SCOPED_TRACE(ai::levelName(level));
        const auto first = commands(level, 1);
        ASSERT_GT(first.size(), 100u);
        EXPECT_TRUE(first == commands(level, 1));
        EXPECT_FALSE(first == commands(level, 2)) << "another seed, the same round";
        // Either player's number mixed in (the same for both seeds) is not a seed.
        EXPECT_FALSE(commands(level, 2) == commands(level, 3));
    }
}

} // namespace
} // namespace quorvane::test
