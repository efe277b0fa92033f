// The recorder: what it writes, when, and that the simulator, playing what it wrote, comes to
// the very dump the game saw.
#include "replay/simulator.h"
#include "tests/replay/recorded_game.h"
#include "tests/support/replay_verdict.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using test::RecordedGame;
using test::Verdict;
using test::verifyText;

constexpr std::uint16_t H = 0x48, Q = 0x51;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Whole matches played at random by both players, recorded and played back. Each case ends
// the match another way.
struct Match {
    const char* name;
    unsigned seed;
    void (*play)(RecordedGame& game);
};

// A key held, Esc, the key let go during the pause: the final dump shows it let go.
void holdPauseAndLetGo(RecordedGame& g) {
    g.press(H);
    g.press(defaultKeys2.down);
    g.press(Q);
    g.wait(100ms);
    g.press(vk::escape);
    g.release(H);
    g.release(defaultKeys2.down);
    g.wait(500ms);
}

void PrintTo(const Match& m, std::ostream* os) {
    *os << m.name;
}

const Match matches[] = {
    {"DecidedInTheFifthWonRound", 1, [](RecordedGame& g) { g.playToTheEnd(); }},
    {"DecidedWithTheComputerAsPlayerTwo", 2,
     [](RecordedGame& g) {
         static test::RandomSource computer(5);
         g.screens.setSource(2, &computer);
         g.playToTheEnd();
         g.screens.setSource(2, nullptr);
     }},
    {"LeftWithF10", 3,
     [](RecordedGame& g) {
         g.play(2500ms); // no bomb has burst yet: still the battle
         g.press(vk::escape);
         g.press(vk::f10);
     }},
    {"WindowClosedMidRound", 4,
     [](RecordedGame& g) {
         g.play(2800ms);
         g.recorder.finish();
     }},
    {"WindowClosedOnTheRoundsBanner", 5,
     [](RecordedGame& g) {
         g.play(6min);
         g.wait(300ms);
         g.recorder.finish();
     }},
    // Whatever ends the match, the replay holds the records as the final dump shows them.
    {"KeysLetGoInThePauseThenF10", 22,
     [](RecordedGame& g) {
         g.play(2000ms);
         holdPauseAndLetGo(g);
         g.press(vk::f10);
     }},
    // Releases only: the priority the last release gave.
    {"KeysLetGoInThePauseInTheirOwnOrder", 26,
     [](RecordedGame& g) {
         for (const std::uint16_t key : {defaultKeys1.up, defaultKeys1.down, defaultKeys1.left, H})
             g.press(key);
         g.wait(100ms);
         g.press(vk::escape);
         g.release(defaultKeys1.left);
         g.release(defaultKeys1.up);
         g.press(vk::f10);
     }},
    {"KeysLetGoInThePauseThenClosed", 23,
     [](RecordedGame& g) {
         g.play(2000ms);
         holdPauseAndLetGo(g);
         g.recorder.finish();
     }},
    {"KeysLetGoAfterTheLastTickThenClosed", 24,
     [](RecordedGame& g) {
         g.play(2000ms);
         g.press(H);
         g.wait(100ms);
         g.release(H);
         g.press(defaultKeys2.left);
         g.recorder.finish();
     }},
    {"ClosedOnTheRoundsBanner", 25,
     [](RecordedGame& g) {
         g.play(6min);
         g.release(Q);
         g.release(defaultKeys2.bomb);
         g.release(defaultKeys2.up);
         g.recorder.finish();
     }},
};

class RecordedMatch : public ::testing::TestWithParam<Match> {};

TEST_P(RecordedMatch, PlaysBackToTheDumpTheGameSaw) {
    RecordedGame game(GetParam().seed);
    game.press(vk::enter);
    ASSERT_TRUE(game.recorder.recording());
    GetParam().play(game);
    EXPECT_FALSE(game.recorder.recording());
    ASSERT_EQ(game.sink.replays.size(), 1u);
    EXPECT_FALSE(game.sink.isOpen);
    const std::string& replay = game.sink.replays[0];
    const Verdict verdict = verifyText(replay);
    EXPECT_EQ(verdict.status, 0) << verdict.out << verdict.err;
    EXPECT_EQ(verdict.out,
              "replay: the replay gives the recorded final state (28 lines of dump)\n");
    // The plain simulator plays it without a fault too.
    Simulator sim;
    std::istringstream in(replay);
    std::ostringstream out, err;
    EXPECT_EQ(sim.run(in, out, err), 0) << err.str();
    // The players' controls are `input` lines; key events are the screens' own keys alone.
    std::size_t inputs = 0;
    for (const std::string& line : linesOf(replay)) {
        const std::vector<std::string> words = scriptWords(line);
        if (words.empty())
            continue;
        if (words[0] == "input")
            ++inputs;
        if (words[0] == "down") {
            EXPECT_TRUE(words[1] == "13" || words[1] == "27" || words[1] == "121") << line;
        }
        EXPECT_NE(words[0], "up") << line;
    }
    EXPECT_GT(inputs, 0u);
}

INSTANTIATE_TEST_SUITE_P(Replay, RecordedMatch, ::testing::ValuesIn(matches),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Recorder, TheHeaderTheRoundsDrawsThenTheEnterThatDrewThem) {
    RecordedGame game(11);
    game.press(vk::enter);
    game.wait(2s);
    const std::vector<std::string> lines = linesOf(game.sink.replays.at(0));
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], "# Quorvane replay: one match as a quorvane-sim script.");
    EXPECT_EQ(lines[2], "# version v.1.1");
    EXPECT_EQ(lines[3].substr(0, 18), "# date 2026-12-17 ");
    EXPECT_EQ(lines[4], "# player 1 keyboard");
    EXPECT_EQ(lines[5], "# player 2 keyboard");
    EXPECT_EQ(scriptWords(lines[6]).size(), 261u) << "draws and the 260 of the brick walk";
    EXPECT_EQ(lines[6].substr(0, 6), "draws ");
    EXPECT_EQ(lines[7], "down 13");
    // Then the first second: 28 ticks of 35 ms, the clock's event at 1000 ms, the next ticks.
    EXPECT_EQ(lines[8], "tick 28");
    EXPECT_EQ(lines[9], "second");
}

TEST(Recorder, DrawsComeJustBeforeTheTickThatBurnedTheBrick) {
    // Player 1 bombs the brick beside its corner, walks away, and waits for the flames.
    for (unsigned seed = 1; seed < 40; ++seed) {
        RecordedGame game(seed);
        game.press(vk::enter);
        if (game.st().arena[1][3] != cellBrick)
            continue; // needs a brick two cells right of the start
        game.press(Q);
        game.wait(70ms);
        game.release(Q);
        game.press(H);
        game.wait(300ms);
        game.release(H);
        game.wait(4s);
        game.recorder.finish();
        const std::vector<std::string> lines = linesOf(game.sink.replays.at(0));
        std::size_t bonusDraws = 0;
        for (std::size_t i = 8; i < lines.size(); ++i) {
            if (lines[i].rfind("draws ", 0) != 0)
                continue;
            ++bonusDraws;
            ASSERT_LT(i + 1, lines.size());
            EXPECT_EQ(lines[i + 1].substr(0, 4), "tick") << "line " << i + 1;
        }
        EXPECT_GE(bonusDraws, 1u) << "seed " << seed;
        EXPECT_EQ(verifyText(game.sink.replays[0]).status, 0);
        return;
    }
    FAIL() << "no seed put a brick beside player 1";
}

TEST(Recorder, NothingIsRecordedOutsideAMatch) {
    RecordedGame game(3);
    game.timers.setEnabled(TimerId::startup, true);
    game.wait(100ms);
    game.press(vk::down);
    game.press(vk::enter); // help
    game.press(vk::enter);
    game.press(vk::escape);
    game.press(vk::up);
    game.release(vk::up);
    EXPECT_TRUE(game.sink.replays.empty());
    EXPECT_FALSE(game.recorder.recording());
    game.press(vk::down);
    game.press(vk::down);
    game.press(vk::enter); // exit
    EXPECT_TRUE(game.sink.replays.empty());
}

TEST(Recorder, AnEnterBeforeTheFirstMenuPictureStillPlaysBack) {
    // The start-up timer has no line in a script: what it draws stays out of the dump.
    RecordedGame game(13);
    game.timers.setEnabled(TimerId::startup, true);
    game.press(vk::enter);
    game.wait(1500ms);
    game.recorder.finish();
    EXPECT_NE(game.window.calls.end(),
              std::find(game.window.calls.begin(), game.window.calls.end(), "drawMenuOrHelp"));
    const Verdict verdict = verifyText(game.sink.replays.at(0));
    EXPECT_EQ(verdict.status, 0) << verdict.out;
}

TEST(Recorder, WritesWholeLinesEverySecondAndAtEveryStop) {
    RecordedGame game(8);
    game.press(vk::enter);
    game.press(H);
    game.wait(3500ms);
    const std::vector<std::string>& writes = game.sink.writes.at(0);
    EXPECT_EQ(writes.size(), 3u) << "one write at each of the three seconds";
    game.press(vk::escape);
    EXPECT_EQ(writes.size(), 4u) << "the pause is written at once";
    EXPECT_EQ(linesOf(writes.back()), (std::vector<std::string>{"tick 15", "down 27"}));
    game.release(H);
    EXPECT_EQ(writes.size(), 4u) << "a control let go is written at the next tick";
    game.press(vk::enter);
    EXPECT_EQ(writes.size(), 4u) << "back in the battle: the next second writes";
    game.wait(500ms);
    EXPECT_EQ(writes.size(), 4u);
    game.wait(600ms);
    EXPECT_EQ(writes.size(), 5u);
    // Right let go: nothing held, the horizontal axis' release handing the priority over.
    EXPECT_EQ(linesOf(writes.back()),
              (std::vector<std::string>{"down 13", "input 1 V", "tick 28", "second"}));
    for (const std::string& w : writes)
        EXPECT_EQ(w.back(), '\n');
}

TEST(Recorder, ControlsStillHeldFromTheMatchBeforeAreInputBeforeTheFirstTick) {
    RecordedGame game(9);
    game.press(vk::enter);
    game.press(H);
    game.press(defaultKeys2.up);
    game.wait(1s);
    game.press(vk::escape);
    game.press(vk::f10); // back to the menu with both keys still held
    game.wait(1s);
    game.press(vk::enter);
    game.wait(2s);
    game.release(H);
    game.wait(1s);
    game.recorder.finish();
    ASSERT_EQ(game.sink.replays.size(), 2u);
    const std::vector<std::string> lines = linesOf(game.sink.replays[1]);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 7, lines.begin() + 11),
              (std::vector<std::string>{"down 13", "input 1 R", "input 2 UV", "tick 28"}));
    for (const std::string& replay : game.sink.replays)
        EXPECT_EQ(verifyText(replay).status, 0) << verifyText(replay).out;
}

// Another source's records, each written once before the first tick that takes it, exactly:
// records no sequence of key events gives (both vertical directions, horizontal first) too.
TEST(Recorder, AnotherSourcesRecordsComeBeforeTheirTick) {
    RecordedGame game(12);
    struct Pad final : PlayerSource {
        PlayerCommand command(const MatchState&, int) override {
            return ++ticks <= 2 ? PlayerCommand{false, false, true, false, true, false}
                                : PlayerCommand{true, true, false, false, false, false};
        }
        std::string_view kind() const override { return "gamepad"; }
        int ticks = 0;
    } pad;
    game.screens.setSource(2, &pad);
    game.press(vk::enter);
    game.wait(140ms);
    game.recorder.finish();
    const std::vector<std::string> lines = linesOf(game.sink.replays.at(0));
    EXPECT_EQ(lines[5], "# player 2 gamepad");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 7, lines.begin() + 13),
              (std::vector<std::string>{"down 13", "input 2 LB", "tick 2", "input 2 UD", "tick 2",
                                        "dump"}));
    const Verdict verdict = verifyText(game.sink.replays[0]);
    EXPECT_EQ(verdict.status, 0) << verdict.out;
    EXPECT_NE(game.sink.replays[0].find("keys 11000 vfirst 0"), std::string::npos)
        << "the dump shows the record as the source gave it";
}

TEST(Recorder, ASinkThatFailsEndsTheRecordingNotTheGame) {
    RecordedGame game(6);
    game.sink.failWritesAfter = 2;
    game.press(vk::enter);
    game.press(H);
    game.wait(5s);
    EXPECT_FALSE(game.recorder.recording());
    EXPECT_EQ(game.sink.writes.at(0).size(), 2u);
    EXPECT_EQ(game.sink.closes, 1);
    EXPECT_GT(game.st().player1.x, 24) << "the game went on";
    // What was written plays without a fault; it holds no final dump.
    const Verdict cut = verifyText(game.sink.replays[0]);
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.out.find("no final dump"), std::string::npos) << cut.out;

    RecordedGame refused(6);
    refused.sink.refuseOpen = true;
    refused.press(vk::enter);
    refused.wait(2s);
    EXPECT_FALSE(refused.recorder.recording());
    EXPECT_EQ(refused.st().screen, Screen::battle);
    EXPECT_EQ(refused.st().clockSec, 58);
}

} // namespace
} // namespace quorvane
