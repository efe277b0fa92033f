// The online match's replay: written on both machines from the confirmed frames, the same
// lines on both (their headers aside), accepted by the simulator's --verify, ending in the
// confirmed state, and the same bytes as the confirmed inputs played a second time on screens
// of their own behind a ReplayRecorder.
#include "game/keyboard.h"
#include "game/no_output.h"
#include "game/state_dump.h"
#include "net/online_replay.h"
#include "tests/support/replay_verdict.h"
#include "tests/support/sim_link.h"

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

// The reference: the confirmed inputs played once more from the seed, on screens of their own
// behind a ReplayRecorder, in OnlineGame::step's order, the players being PlayerSources whose
// records the recorder writes.
class PlayedAgain {
  public:
    PlayedAgain(std::uint64_t seed, int localPlayer, ReplaySink& sink, ReplayRecorder::Clock now)
        : random_(seed), recorder_({random_, outputs_, outputs_, outputs_, outputs_}, sink, now),
          screens_(recorder_.ports()), player1_(kind(1, localPlayer)),
          player2_(kind(2, localPlayer)) {
        recorder_.attach(screens_);
        screens_.setSource(1, &player1_);
        screens_.setSource(2, &player2_);
        screens_.openMenu();
        recorder_.screenKeyDown(vk::enter);
    }
    void catchUp(const RollbackSession& session) {
        for (; frames_ < session.confirmedFrame(); ++frames_)
            play(*unpackInput(session.confirmedInput(frames_, 1)),
                 *unpackInput(session.confirmedInput(frames_, 2)));
    }
    void finish() { recorder_.finish(); }
    const MatchState& state() const { return screens_.st; }

  private:
    static std::string kind(int player, int localPlayer) {
        return std::string(player == 1 ? "online host" : "online peer") +
               (player == localPlayer ? " (this machine)" : "");
    }
    class Player final : public PlayerSource {
      public:
        explicit Player(std::string kind) : kind_(std::move(kind)) {}
        PlayerCommand command(const MatchState&, int) override { return next; }
        std::string_view kind() const override { return kind_; }
        PlayerCommand next;

      private:
        std::string kind_;
    };
    class TimersOnly final : public NoOutput {
      public:
        void switchTimer(TimerId timer, bool on) override { timers.switchTimer(timer, on); }
        FrameTimers timers;
    };
    void play(const FrameInput& p1, const FrameInput& p2) {
        struct Steps {
            PlayedAgain& again;
            bool onMenu() const { return again.screens_.st.screen == Screen::menu; }
            void screenKey(int, std::uint16_t key) { again.recorder_.screenKeyDown(key); }
            void clockSecond() { again.recorder_.timerFired(TimerId::roundClock); }
            void tick(const PlayerCommand& one, const PlayerCommand& two) {
                again.player1_.next = one;
                again.player2_.next = two;
                again.recorder_.timerFired(TimerId::gameTick);
            }
        } steps{*this};
        playFrame(outputs_.timers, p1, p2, steps);
    }

    MatchRandom random_;
    TimersOnly outputs_;
    ReplayRecorder recorder_;
    Screens screens_;
    Player player1_, player2_;
    int frames_ = 0;
};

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
    host.seed = join.seed = c.seed;
    host.config.lastFrame = join.config.lastFrame = c.lastFrame;
    host.outgoing = join.outgoing = c.link;
    join.startsAt = 30ms;
    const auto clock = [] { return std::time_t{1797539073}; };
    StringSink sinks[2];
    std::vector<std::unique_ptr<OnlineReplay>> written;
    for (int side = 1; side <= 2; ++side)
        written.push_back(std::make_unique<OnlineReplay>(side, sinks[side - 1], clock));
    host.confirmed = written[0].get();
    join.confirmed = written[1].get();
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

    std::string replays[2];
    for (int side = 1; side <= 2; ++side) {
        const RollbackSession& session = match.session(side);
        EXPECT_EQ(session.endReason(), c.end);
        StringSink& sink = sinks[side - 1];
        OnlineReplay& replay = *written[static_cast<std::size_t>(side - 1)];
        // A match decided or given up has written its last frame; a cut one every confirmed.
        if (c.end == SessionEnd::none) {
            EXPECT_EQ(replay.frames(), session.confirmedFrame());
        }
        replay.finish(match.game(side).confirmedMatch());
        EXPECT_EQ(sink.opens, 1);
        EXPECT_EQ(sink.closes, 1);
        replays[side - 1] = sink.text;
        // The same bytes as the confirmed inputs played a second time, which end in the
        // confirmed state.
        StringSink againSink;
        PlayedAgain again(c.seed, side, againSink, clock);
        again.catchUp(session);
        EXPECT_EQ(hashMatch(again.state()), hashMatch(match.game(side).confirmedState().match))
            << side;
        again.finish();
        EXPECT_EQ(sink.text, againSink.text) << "side " << side;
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
    host.seed = 1;
    join.seed = 2;
    host.outgoing = join.outgoing = LinkProfile{30ms, 10ms};
    StringSink sinks[2];
    OnlineReplay replay1(1, sinks[0]), replay2(2, sinks[1]);
    host.confirmed = &replay1;
    join.confirmed = &replay2;
    SimulatedMatch match(host, join, 3);
    ASSERT_TRUE(match.run(10s));
    for (int side = 1; side <= 2; ++side) {
        const RollbackSession& session = match.session(side);
        ASSERT_EQ(session.endReason(), SessionEnd::desync);
        ASSERT_GT(session.confirmedFrame(), 0);
        OnlineReplay& replay = side == 1 ? replay1 : replay2;
        EXPECT_EQ(replay.frames(), session.confirmedFrame());
        replay.finish(match.game(side).confirmedMatch());
        const std::string& text = sinks[side - 1].text;
        // The dump is the confirmed state's: the arena of this machine's own seed.
        std::ostringstream dump;
        RequestLog log;
        writeDump(dump, match.game(side).confirmedMatch(), {}, {}, log, 0);
        const std::string all = dump.str();
        const std::size_t at = all.find("row 1:");
        const std::string row1 = all.substr(at, all.find('\n', at) - at + 1);
        EXPECT_NE(text.find("# " + row1), std::string::npos) << side;
        const test::Verdict verdict = test::verifyText(text);
        EXPECT_EQ(verdict.status, 0) << "side " << side << ": " << verdict.out << verdict.err;
    }
}

} // namespace
} // namespace quorvane::net
