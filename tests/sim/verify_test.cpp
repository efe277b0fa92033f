// quorvane-sim --verify: a replay whose recorded final dump matches, one that differs, one cut
// short at a whole line or in the middle of one, and one with a fault.
#include "sim.h"
#include "verify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace quorvane {
namespace {

// A short match: the round, a few steps of player 1, a second; then its dump as the game
// would record it.
std::string events() {
    std::string script = "# a short match\ndraws";
    for (int i = 0; i < 260; ++i)
        script += i % 2 ? " 7" : " 3";
    return script + "\ndown 13\ndown 72\ntick 9\nsecond\nup 72\ntick 4\n";
}

std::string recordedDump() {
    Simulator sim;
    std::istringstream in(events() + "dump\n");
    std::ostringstream out, err;
    EXPECT_EQ(sim.run(in, out, err), 0);
    std::istringstream dump(out.str());
    std::string recorded;
    for (std::string line; std::getline(dump, line);)
        recorded += "# " + line + "\n";
    return recorded;
}

std::string replaceLine(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos)
        return "# the fixture has no '" + from + "'\n";
    return text.replace(at, from.size(), to);
}

struct Case {
    const char* name;
    std::string replay;
    int status;
    std::string out; // the start of the verdict
    std::string err;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Verify : public ::testing::TestWithParam<Case> {};

TEST_P(Verify, Verdict) {
    const Case& c = GetParam();
    std::istringstream in(c.replay);
    std::ostringstream out, err;
    EXPECT_EQ(verifyReplay(in, "m.qvr", out, err), c.status);
    const std::string verdict = out.str();
    EXPECT_EQ(verdict.substr(0, c.out.size()), c.out) << verdict;
    EXPECT_EQ(std::count(verdict.begin(), verdict.end(), '\n'), c.out.empty() ? 0 : 1);
    EXPECT_EQ(err.str(), c.err);
}

const std::string whole = events() + "dump\n" + recordedDump();
// The line of the dump's first line (after the header comment, the draws, five events and
// `dump`: line 10), and of player 1's.
constexpr int firstDumpLine = 10;

INSTANTIATE_TEST_SUITE_P(
    Replay, Verify,
    ::testing::Values(
        Case{"TheSame", whole, 0, "m.qvr: the replay gives the recorded final state (28 lines", ""},
        Case{"APositionDiffers", replaceLine(whole, "# p1 x 42 ", "# p1 x 44 "), 1,
             "m.qvr: line " + std::to_string(firstDumpLine + 1) +
                 " differs: recorded 'p1 x 44 y 24 alive 1 frame 0 facing 3 toggle 1 death -1 "
                 "power 2 max 1 out 0 keys 00000 vfirst 1', replayed 'p1 x 42 ",
             ""},
        Case{"ACueMissing", replaceLine(whole, "# cues:\n", "# cues: 1\n"), 1,
             "m.qvr: line " + std::to_string(firstDumpLine + 24) +
                 " differs: recorded 'cues: 1', replayed 'cues:'",
             ""},
        Case{"ALineMore", replaceLine(whole, "# end\n", "# draws 0\n# end\n"), 1,
             "m.qvr: line " + std::to_string(firstDumpLine + 27) +
                 " differs: recorded 'draws 0', replayed 'end'",
             ""},
        Case{"CutAfterAWholeLine", events(), 1,
             "m.qvr: no final dump to compare with: the replay was cut short (it plays to its "
             "line 8)",
             ""},
        Case{"CutInTheDump", whole.substr(0, whole.find("# row 5")), 1, "m.qvr: no final dump", ""},
        Case{"CutInTheMiddleOfALine", events() + "dump\n# screen 2 me", 1, "m.qvr: no final dump",
             ""},
        // "down 1" of "down 13", cut: left out, so nothing is played that was not recorded.
        Case{"CutInAKeyCode", events().substr(0, events().find("down 13") + 6), 1,
             "m.qvr: no final dump to compare with: the replay was cut short (it plays to its "
             "line 2)",
             ""},
        Case{"AFault", replaceLine(whole, "tick 4\n", "tick 4\nfly\n"), 2, "",
             "quorvane-sim: line 9: unknown command 'fly'\n"},
        Case{"ADrawOutOfRange", replaceLine(whole, "draws 3 7", "draws 30 7"), 2, "",
             "quorvane-sim: line 3: draw 30 is outside 0 to 18 for Random(19)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quorvane
