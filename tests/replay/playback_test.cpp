// A script played one tick at a time, as the window plays a replay: the same game as the
// whole script run at once, one step per tick, and faults found before anything is shown.
#include "replay/playback.h"

#include "tests/support/recording_ports.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace quorvane {
namespace {

std::string draws260() {
    std::string line = "draws";
    for (int i = 0; i < 260; ++i)
        line += i % 3 ? " 5" : " 11";
    return line + "\n";
}

const std::string script = "# a round begun, walked, paused and resumed\n" + draws260() +
                           "down 13\ndown 72\ntick 3\nsecond\ntick\nup 72\ndown 81\ntick 0\n"
                           "tick 2\ndown 27\ntick 5\nsecond 2\ndown 13\ntick 4\ndump\n";

class File {
  public:
    explicit File(const std::string& text) {
        char pattern[] = "/tmp/quorvane-playback-XXXXXX";
        const int fd = mkstemp(pattern);
        ::close(fd);
        path = pattern;
        std::ofstream(path, std::ios::binary) << text;
    }
    ~File() { std::remove(path.c_str()); }
    std::string path;
};

std::string dumpOf(Simulator& sim) {
    std::ostringstream out;
    sim.dump(out);
    return out.str();
}

TEST(Playback, OneTickPerStepToTheSameEnd) {
    File file(script);
    ASSERT_EQ(loadScript(file.path), std::nullopt);

    Playback playback(file.path);
    // Ticks in the script: 3, 1, 0, 2, 5 (the paused battle takes none of these), 4.
    const int expectedX[] = {26, 28, 30, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32};
    int steps = 0;
    while (playback.step()) {
        ASSERT_LT(steps, static_cast<int>(std::size(expectedX)));
        EXPECT_EQ(playback.sim.screens.st.player1.x, expectedX[steps]) << "step " << steps;
        ++steps;
        const MatchState& st = playback.sim.screens.st;
        EXPECT_EQ(st.clockSec, steps < 4 ? 0 : 59) << "the second comes before step 4's tick";
        EXPECT_EQ(st.player1.bombsOut, steps < 5 ? 0 : 1) << "Q is held from step 5 on";
        // Esc before step 7; the five ticks of the pause are steps, and deliver nothing.
        EXPECT_EQ(st.screen, steps >= 7 && steps <= 11 ? Screen::paused : Screen::battle);
    }
    EXPECT_EQ(steps, 15);
    EXPECT_TRUE(playback.ended());
    EXPECT_FALSE(playback.step());

    Simulator whole;
    std::istringstream in(script);
    std::ostringstream out, err;
    ASSERT_EQ(whole.run(in, out, err), 0);
    EXPECT_EQ(dumpOf(playback.sim), dumpOf(whole));
}

// Two rounds: the first runs out of time (the round's end, its banner), Enter begins the second.
const std::string twoRounds = draws260() + "down 13\ntick 3\nsecond 310\ntick 2\n" + draws260() +
                              "down 13\ntick 4\nsecond\ntick 3\ndump\n";

TEST(Playback, ASkippedRoundLandsOnTheNextRoundsStartUnseen) {
    File file(twoRounds);
    ASSERT_EQ(loadScript(file.path), std::nullopt);
    // The same script stepped: what the next round's first step shows.
    Playback stepped(file.path);
    test::RecordingPorts steppedPorts;
    steppedPorts.recordFrames = true;
    stepped.sim.host.drawing = &steppedPorts;
    stepped.sim.host.sound = &steppedPorts;
    int steps = 0;
    while (stepped.roundsBegun() < 2 && stepped.step()) {
        ++steps;
        if (stepped.roundsBegun() < 2)
            steppedPorts.take();
    }
    ASSERT_EQ(stepped.roundsBegun(), 2);
    ASSERT_EQ(steps, 3 + 2 + 1); // the first round's ticks, then the second's first
    const std::vector<std::string> newRoundDrawn = steppedPorts.take();

    Playback playback(file.path);
    test::RecordingPorts ports;
    ports.recordFrames = true;
    playback.sim.host.drawing = &ports;
    playback.sim.host.sound = &ports;
    ASSERT_TRUE(playback.step());
    EXPECT_EQ(playback.roundsBegun(), 1);
    ports.take();
    ports.cues.clear();
    ASSERT_TRUE(playback.skipRound());
    EXPECT_EQ(playback.roundsBegun(), 2);
    EXPECT_EQ(playback.sim.screens.st.screen, Screen::battle);
    EXPECT_EQ(dumpOf(playback.sim), dumpOf(stepped.sim));
    // Nothing of the first round's rest was drawn (its ticks, its banner): only what the new
    // round's start draws.
    EXPECT_EQ(ports.take(), newRoundDrawn);
    EXPECT_TRUE(ports.cues.empty());
    // The skip is over: the steps draw again, one tick each.
    ASSERT_TRUE(playback.step());
    EXPECT_FALSE(ports.take().empty());

    // No round follows: to the end.
    EXPECT_FALSE(playback.skipRound());
    EXPECT_TRUE(playback.ended());
    EXPECT_EQ(playback.roundsBegun(), 2);
}

TEST(Playback, ASkipEndingInTheRoundShowsItsLastState) {
    File file(draws260() + "down 13\ntick 3\nsecond\ntick 5\n");
    Playback playback(file.path);
    test::RecordingPorts ports;
    ports.recordFrames = true;
    playback.sim.host.drawing = &ports;
    ASSERT_TRUE(playback.step());
    ports.take();
    EXPECT_FALSE(playback.skipRound());
    EXPECT_EQ(ports.take(), (std::vector<std::string>{"drawHeader", "composeFrame"}));
}

TEST(Playback, FaultsAreFoundBeforeAnythingIsShown) {
    struct Case {
        std::string text;
        long long line;
        std::string what;
    };
    const Case cases[] = {
        {"tick\nfly 3\n", 2, "unknown command 'fly'"},
        {draws260() + "down 13\ntick 3\nsecond x\n", 4, "malformed number 'x'"},
        {"down 13\n", 1, "Random(19) called with no draws queued"},
        {"dump\ndump 2\n", 2, "'dump' takes no arguments"},
        // As --verify refuses them: a replay's bounds, and commands after its final dump.
        {draws260() + "down 13\ntick 1099511627775\n", 3,
         "a run of 1099511627775 ticks: no match has more than 64 between two seconds of the "
         "round clock"},
        {draws260() + "down 13\ndump\n# end\ntick\n", 5,
         "'tick' after the final dump (line 3): a replay ends with its dump"},
    };
    for (const Case& c : cases) {
        File file(c.text);
        const std::optional<ScriptFault> fault = loadScript(file.path);
        ASSERT_TRUE(fault) << c.text;
        EXPECT_EQ(fault->line, c.line);
        EXPECT_EQ(fault->what, c.what);
    }
    const std::optional<ScriptFault> missing = loadScript("/nonexistent/replay.qvr");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->line, 0);
    EXPECT_EQ(missing->what, "No such file or directory");
    const std::optional<ScriptFault> endless = loadScript("/dev/zero");
    ASSERT_TRUE(endless);
    EXPECT_EQ(*endless, (ScriptFault{1, "line longer than 65536 bytes"}));
    const std::optional<ScriptFault> folder = loadScript("/tmp");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->what, "Is a directory");
}

TEST(Playback, ALineCutShortAtTheEndIsLeftOut) {
    // "down 13" cut to "down 1": a key press that was never made.
    File file(draws260() + "down 13\ntick 2\ndown 1");
    ASSERT_EQ(loadScript(file.path), std::nullopt);
    Playback playback(file.path);
    int steps = 0;
    while (playback.step())
        ++steps;
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(playback.sim.screens.keyboard().command(1) == PlayerCommand{})
        << "no key 1 pressed";
}

} // namespace
} // namespace quorvane
