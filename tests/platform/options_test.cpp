/*
 * Feeds argument lists to parseOptions and checks the action it picks, the scale, the replay path
 * and the computer opponent. The tables fix the rules. A later --scale or --computer replaces an
 * earlier one, and the spaced and '=' forms are both accepted. A scale must be plain digits from 1
 * to 8. An option's value is taken even when it looks like another option. --ask-yes-no or --tell,
 * whichever comes first, overrides everything else on the line.
 */
#include "options.h"

#include <gtest/gtest.h>

namespace quorvane::app {
namespace {

using Action = Options::Action;

struct Case {
    std::vector<std::string> args;
    Action action;
    int scale; // 0: not given
    // Defaults to empty so cases without --replay can leave it out; it is compared only for play.
    std::string replay = {};
};

TEST(Options, CommandLines) {
    const Case cases[] = {
        {{}, Action::play, 0},
        {{"--scale", "3"}, Action::play, 3},
        {{"--scale=8"}, Action::play, 8},
        {{"-s", "1"}, Action::play, 1},
        {{"--scale", "2", "--scale", "4"}, Action::play, 4},
        {{"--help"}, Action::help, 0},
        {{"-h"}, Action::help, 0},
        {{"--version"}, Action::version, 0},
        {{"--scale", "2", "--version"}, Action::version, 2},
        {{"--scale"}, Action::error, 0},
        {{"--scale", "0"}, Action::error, 0},
        {{"--scale", "9"}, Action::error, 0},
        {{"--scale", "-2"}, Action::error, 0},
        {{"--scale", "+2"}, Action::error, 0},
        {{"--scale", "2.5"}, Action::error, 0},
        {{"--scale", "2x"}, Action::error, 0},
        {{"--scale="}, Action::error, 0},
        {{"--scale", "99999999999999999999"}, Action::error, 0},
        {{"--fullscreen"}, Action::error, 0},
        {{"3"}, Action::error, 0},
        // A replay to watch, at any scale.
        {{"--replay", "a.qvr"}, Action::play, 0, "a.qvr"},
        {{"--replay=b c.qvr", "-s", "2"}, Action::play, 2, "b c.qvr"},
        {{"--scale", "3", "--replay", "--scale"}, Action::play, 3, "--scale"},
        {{"--replay"}, Action::error, 0},
        {{"--replay="}, Action::error, 0},
        {{"--replay", ""}, Action::error, 0},
        {{"--replayx"}, Action::error, 0},
        // The update check's question box: nothing else on the line counts.
        {{"--ask-yes-no"}, Action::askYesNo, 0},
        {{"--scale", "3", "--ask-yes-no", "--frobnicate"}, Action::askYesNo, 0},
        {{"--help", "--ask-yes-no"}, Action::askYesNo, 0},
        // The box that tells the user something; the first hidden argument decides.
        {{"--tell"}, Action::tell, 0},
        {{"--version", "--tell"}, Action::tell, 0},
        {{"--tell", "--ask-yes-no"}, Action::tell, 0},
        {{"--ask-yes-no", "--tell"}, Action::askYesNo, 0},
    };
    for (const Case& c : cases) {
        // The arguments joined by blanks, streamed with each failure to show which command line it
        // came from.
        std::string line;
        for (const auto& a : c.args)
            line += a + " ";
        const Options o = parseOptions(c.args);
        EXPECT_EQ(o.action, c.action) << line;
        // For an error only a nonempty message is required; the scale is not compared, since the
        // case's 0 there stands for nothing parsed.
        if (c.action == Action::error)
            EXPECT_FALSE(o.error.empty()) << line;
        else
            EXPECT_EQ(o.scale.value_or(0), c.scale) << line;
        // Only the play cases name a replay, so the path is compared just for them.
        if (c.action == Action::play) {
            EXPECT_EQ(o.replay, c.replay) << line;
        }
    }
}

TEST(Options, TheComputerOpponent) {
    using settings::ComputerLevel;
    struct ComputerCase {
        std::vector<std::string> args;
        std::optional<ComputerLevel> level; // nothing: not chosen on the command line
        bool off = false;
        // error marks a case whose level is rejected; the message must then list the accepted
        // words.
        bool error = false;
    };
    const ComputerCase cases[] = {
        {{}, std::nullopt},
        {{"--computer", "easy"}, ComputerLevel::easy},
        {{"--computer", "normal"}, ComputerLevel::normal},
        {{"--computer=hard", "--scale", "2"}, ComputerLevel::hard},
        {{"--computer", "hard", "--computer", "off"}, std::nullopt, true},
        {{"--computer", "off", "--computer", "easy"}, ComputerLevel::easy},
        {{"--computer"}, std::nullopt, false, true},
        {{"--computer", "Hard"}, std::nullopt, false, true},
        {{"--computer", "insane"}, std::nullopt, false, true},
        {{"--computer="}, std::nullopt, false, true},
    };
    for (const ComputerCase& c : cases) {
        std::string line;
        for (const auto& a : c.args)
            line += a + " ";
        const Options o = parseOptions(c.args);
        if (c.error) {
            EXPECT_EQ(o.action, Action::error) << line;
            EXPECT_NE(o.error.find("easy, normal or hard"), std::string::npos) << o.error;
            continue;
        }
        EXPECT_EQ(o.action, Action::play) << line;
        // The last --computer wins: off after hard leaves no level and sets computerOff, and easy
        // after off sets easy and clears computerOff. Words match exactly, so "Hard" is an error.
        EXPECT_EQ(o.computer, c.level) << line;
        EXPECT_EQ(o.computerOff, c.off) << line;
    }
}

} // namespace
} // namespace quorvane::app
