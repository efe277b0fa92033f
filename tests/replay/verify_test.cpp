// quorvane-sim --verify: a replay whose recorded final dump matches, one that differs, one cut
// short at a whole line or in the middle of one, and one with a fault.
#include "replay/simulator.h"
#include "replay/verify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <streambuf>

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

// The dump the game records at the end of `script`: the state after it, with the calls and
// cues since its last dump.
std::string recordedDump(const std::string& script = events()) {
    Simulator sim;
    std::istringstream in(script);
    std::ostringstream out, err;
    EXPECT_EQ(sim.run(in, out, err), 0);
    std::ostringstream final;
    sim.dump(final);
    std::istringstream dump(final.str());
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

// Paused and resumed again and again: the dump's calls line grows past the longest command line.
std::string manyPauses() {
    std::string script = events();
    for (int i = 0; i < 6000; ++i)
        script += "down 27\ndown 13\ntick\n";
    return script;
}
const std::string longCalls = manyPauses() + "dump\n" + recordedDump(manyPauses());
// The line of the calls in it.
const std::size_t longCallsLine =
    1 + static_cast<std::size_t>(std::count(
            longCalls.begin(),
            longCalls.begin() + static_cast<std::ptrdiff_t>(longCalls.find("# calls:")), '\n'));

// 25000 draws on a line within the bound.
std::string pile() {
    std::string line = "draws";
    for (int i = 0; i < 25000; ++i)
        line += " 0";
    return line + "\n";
}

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
             "quorvane-sim: line 3: draw 30 is outside 0 to 18 for Random(19)\n"},
        // Only the last dump counts: an earlier one, however wrong its recorded lines, and the
        // replayed text of it are both left behind.
        Case{"TheLastOfTwoDumps",
             events() + "dump\n" + replaceLine(recordedDump(), "# p1 x 42 ", "# p1 x 44 ") +
                 "tick 3\ndump\n" + recordedDump(events() + "dump\ntick 3\n"),
             0, "m.qvr: the replay gives the recorded final state (28 lines", ""},
        Case{"ACommandAfterTheFinalDump", whole + "tick 4\n# more\ndown 72\n", 2, "",
             "quorvane-sim: line 38: 'tick' after the final dump (line 9): a replay ends with "
             "its dump\n"},
        Case{"ACommandAfterADumpCutShort", events() + "dump\n# screen 2\ntick\n", 2, "",
             "quorvane-sim: line 11: 'tick' after the final dump (line 9): a replay ends with "
             "its dump\n"},
        Case{"CommentsAfterTheFinalDump", whole + "# a note\n\n", 0,
             "m.qvr: the replay gives the recorded final state", ""},
        // A forged recorded line is shown cut and escaped.
        Case{"AForgedLineIsShownCutAndEscaped",
             replaceLine(whole, "# cues:\n", "# \x1B[2J" + std::string(100000, 'z') + "\n"), 1,
             "m.qvr: line " + std::to_string(firstDumpLine + 24) + " differs: recorded '\\x1B[2J" +
                 std::string(156, 'z') + "\xE2\x80\xA6', replayed 'cues:'",
             ""},
        // A recorded line longer than a command may be is compared whole.
        Case{"ALongCallsLine", longCalls, 0, "m.qvr: the replay gives the recorded final state",
             ""},
        Case{"ALongCallsLineDiffersAtItsEnd",
             replaceLine(longCalls, "drawPauseBand\n", "drawPauseBane\n"), 1,
             "m.qvr: line " + std::to_string(longCallsLine) +
                 " differs: recorded 'calls: drawHeader drawPauseBand",
             ""},
        Case{"ALongCallsLineWithMore",
             replaceLine(longCalls, "drawPauseBand\n", "drawPauseBand x\n"), 1,
             "m.qvr: line " + std::to_string(longCallsLine) + " differs", ""},
        // Absurd lines and counts are refused at once.
        Case{"ALongCommandLine", replaceLine(whole, "draws 3", "draws " + std::string(100000, '3')),
             2, "", "quorvane-sim: line 2: line longer than 65536 bytes\n"},
        Case{"AHugeTickCount", replaceLine(whole, "tick 4\n", "tick 1099511627775\n"), 2, "",
             "quorvane-sim: line 8: a run of 1099511627775 ticks: no match has more than 64 "
             "between two seconds of the round clock\n"},
        Case{"TicksWithoutTheClock", replaceLine(whole, "tick 4\n", "tick 60\ntick 60\n"), 2, "",
             "quorvane-sim: line 9: more than 64 ticks since the round clock's last second: no "
             "match has as many\n"},
        Case{"TicksAcrossAPause",
             replaceLine(whole, "tick 4\n", "tick 60\ndown 27\ndown 13\ntick 60\n"), 1,
             "m.qvr: line", ""},
        Case{"DrawsPiledUp", replaceLine(whole, "tick 4\n", "tick 4\n" + pile() + pile() + pile()),
             2, "",
             "quorvane-sim: line 11: more than 65536 draws waiting: more than a match takes at "
             "once\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// An input without end: bytes of one value, up to a gigabyte, counted as they are read.
class EndlessBytes final : public std::streambuf {
  public:
    explicit EndlessBytes(char value) { chunk_.fill(value); }
    std::size_t taken = 0;

  protected:
    int_type underflow() override {
        if (taken >= (std::size_t{1} << 30))
            return traits_type::eof();
        taken += chunk_.size();
        setg(chunk_.data(), chunk_.data(), chunk_.data() + chunk_.size());
        return traits_type::to_int_type(chunk_[0]);
    }

  private:
    std::array<char, 4096> chunk_{};
};

TEST(VerifyEndless, RefusedAtTheLineBoundAfterReadingLittle) {
    for (const char value : {'\0', 'x', '3'}) {
        EndlessBytes bytes(value);
        std::istream in(&bytes);
        std::ostringstream out, err;
        EXPECT_EQ(verifyReplay(in, "zero", out, err), 2);
        EXPECT_EQ(err.str(), "quorvane-sim: line 1: line longer than 65536 bytes\n");
        EXPECT_LT(bytes.taken, std::size_t{1} << 20) << "read in bounded memory";
    }
}

} // namespace
} // namespace quorvane
