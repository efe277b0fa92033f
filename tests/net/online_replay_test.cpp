// The online match's replay: written on both machines from the confirmed inputs, the same
// lines on both (their headers aside), accepted by the simulator's --verify, and ending in the
// confirmed state.
#include "net/online_replay.h"
#include "tests/support/sim_link.h"
#include "tests/support/replay_verdict.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace quorvane::net {
namespace {

using namespace std::chrono_literals;

class StringSink final : public ReplaySink {
  public:
    bool open(std::time_t) override {
        ++opens;
        return true;
    }
    bool write(std::string_view lines) override {
        text += lines;
        return true;
    }
    void close() override { ++closes; }
    std::string text;
    int opens = 0;
    int closes = 0;
};

// The replay cut in two: its header (the comment lines it begins with) and the rest.
struct Parts {
    std::vector<std::string> header;
    std::string body;
};

Parts split(const std::string& replay) {
    Parts parts;
    std::istringstream in(replay);
    std::string line;
    while (std::getline(in, line) && line.rfind("# ", 0) == 0)
        parts.header.push_back(line);
    parts.body = line + "\n";
    for (; std::getline(in, line);)
        parts.body += line + "\n";
    return parts;
}

// A player who holds any record, those no keyboard can hold among them, and presses any
// screen key now and then.
std::function<FrameInput(const MatchState&)> wildPlayer(std::uint64_t seed) {
    auto random = std::make_shared<MatchRandom>(seed);
    auto held = std::make_shared<PlayerCommand>();
    return [random, held](const MatchState& seen) {
        if (random->draw(6) == 0) {
            const int bits = random->draw(64);
            *held = PlayerCommand{(bits & 1) != 0, (bits & 2) != 0,  (bits & 4) != 0,
                                  (bits & 8) != 0, (bits & 16) != 0, (bits & 32) != 0};
        }
        FrameInput in{*held, 0};
        // A pause now and then, and Enter after it or after a round's banner.
        if (seen.screen == Screen::battle && random->draw(400) == 0)
            in.screenKeys = screenEscape;
        else if (seen.screen != Screen::battle && random->draw(30) == 0)
            in.screenKeys = screenEnter;
        return in;
    };
}

struct Case {
    const char* what;
    std::uint64_t seed;
    LinkProfile link;
    int lastFrame;
    ScriptedPlayer::Habits habits;
    bool wild = false;
    SessionEnd end = SessionEnd::none; // how the match must end; none: cut at lastFrame
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

class OnlineReplayMatch : public ::testing::TestWithParam<Case> {};

TEST_P(OnlineReplayMatch, BothMachinesWriteTheSameVerifiedReplay) {
    const Case& c = GetParam();
    SimulatedMatch::Side host, join;
    host.config.seed = join.config.seed = c.seed;
    host.config.lastFrame = join.config.lastFrame = c.lastFrame;
    host.outgoing = join.outgoing = c.link;
    join.startsAt = 30ms;
    for (int i = 0; i < 2; ++i) {
        SimulatedMatch::Side& side = i == 0 ? host : join;
        if (c.wild) {
            side.player = wildPlayer(c.seed * 3 + static_cast<unsigned>(i));
        } else {
            auto scripted =
                std::make_shared<ScriptedPlayer>(c.seed * 7 + static_cast<unsigned>(i), c.habits);
            side.player = [scripted](const MatchState& seen) { return scripted->next(seen); };
        }
    }
    SimulatedMatch match(host, join, c.seed + 500);
    ASSERT_TRUE(match.run(std::chrono::minutes(30)));

    StringSink sinks[2];
    std::string replays[2];
    for (int side = 1; side <= 2; ++side) {
        const RollbackSession& session = match.session(side);
        EXPECT_EQ(session.endReason(), c.end) << session.endMessage();
        StringSink& sink = sinks[side - 1];
        OnlineReplay replay(session.seed(), side, sink, [] { return std::time_t{1797539073}; });
        replay.catchUp(session);
        EXPECT_EQ(replay.frames(), session.confirmedFrame());
        // The replay's match is the confirmed one.
        EXPECT_EQ(hashMatch(replay.state()), hashMatch(session.confirmedState().match)) << side;
        replay.finish();
        EXPECT_EQ(sink.opens, 1);
        EXPECT_EQ(sink.closes, 1);
        replays[side - 1] = sink.text;
        const test::Verdict verdict = test::verifyText(sink.text);
        EXPECT_EQ(verdict.status, 0) << "side " << side << ": " << verdict.out << verdict.err;
    }
    const Parts a = split(replays[0]);
    const Parts b = split(replays[1]);
    EXPECT_EQ(a.body, b.body) << "the two machines' replays differ";
    ASSERT_GE(a.header.size(), 6u);
    ASSERT_GE(b.header.size(), 6u);
    EXPECT_EQ(a.header[4], "# player 1 online host (this machine)");
    EXPECT_EQ(a.header[5], "# player 2 online peer");
    EXPECT_EQ(b.header[4], "# player 1 online host");
    EXPECT_EQ(b.header[5], "# player 2 online peer (this machine)");
    // The match was played: rounds dealt and ticks run, and the screen keys are in it.
    EXPECT_NE(a.body.find("\ntick"), std::string::npos);
    // The players' records are `input` lines of both players; key lines are screen keys.
    EXPECT_NE(a.body.find("\ninput 1 "), std::string::npos);
    EXPECT_NE(a.body.find("\ninput 2 "), std::string::npos);
    std::istringstream lines(a.body);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("down ", 0) == 0) {
            EXPECT_TRUE(line == "down 13" || line == "down 27" || line == "down 121") << line;
        }
        EXPECT_NE(line.rfind("up ", 0), 0u) << line;
    }
}

const Case cases[] = {
    {"CutAtAFrameOnAPerfectLink", 3, {}, 1500, {}},
    {"CutAtAFrameOnALossyJitteryLink",
     4,
     {40ms, 30ms, 0.1, 0.05, 0.1},
     2500,
     {.bombChance = 1.0 / 12, .pauseChance = 1.0 / 300}},
    {"LeftWithF10OnThePause",
     5,
     {20ms, 10ms, 0.02},
     -1,
     {.pauseChance = 1.0 / 200, .quitChance = 1.0},
     false,
     SessionEnd::quitToMenu},
    {"RecordsNoKeyboardHolds", 6, {30ms, 20ms, 0.05}, 3000, {}, true},
};

INSTANTIATE_TEST_SUITE_P(Online, OnlineReplayMatch, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(OnlineReplay, ADesyncKeepsWhatEachMachineConfirmed) {
    // Two machines dealt different arenas stop at the first check; each replay holds the
    // frames its machine confirmed, from its own seed, and verifies.
    SimulatedMatch::Side host, join;
    host.config.seed = 1;
    join.config.seed = 2;
    host.outgoing = join.outgoing = LinkProfile{30ms, 10ms};
    SimulatedMatch match(host, join, 3);
    ASSERT_TRUE(match.run(10s));
    for (int side = 1; side <= 2; ++side) {
        const RollbackSession& session = match.session(side);
        ASSERT_EQ(session.endReason(), SessionEnd::desync);
        ASSERT_GT(session.confirmedFrame(), 0);
        StringSink sink;
        OnlineReplay replay(session.seed(), side, sink);
        replay.catchUp(session);
        replay.finish();
        EXPECT_EQ(hashMatch(replay.state()), hashMatch(session.confirmedState().match)) << side;
        const test::Verdict verdict = test::verifyText(sink.text);
        EXPECT_EQ(verdict.status, 0) << "side " << side << ": " << verdict.out << verdict.err;
    }
}

} // namespace
} // namespace quorvane::net
