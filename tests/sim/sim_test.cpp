/*
 * Runs whole scripts through the text simulator and checks its exit status, its printed dumps and
 * its error lines: status 0 when a script runs to its end, 2 when it stops on a fault. Each
 * runScript call uses a fresh Simulator, so no state carries over between scripts. The
 * parameterised SimErrors cases fix each exact error message and how many complete dumps, counted
 * by their 'end' line, came out before the fault. The other tests cover the computer player, input
 * records, line-length bounds, comments, the dump layout and output or input streams that fail.
 */
#include "replay/simulator.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quorvane {
namespace {

// Holds the exit status and the full output and error text of one run, so two runs can be compared
// as a whole.
struct ScriptRun {
    int status;
    std::string out;
    std::string err;
};

// Builds a new Simulator for each script, so every run starts from program start.
ScriptRun runScript(const std::string& script) {
    Simulator sim;
    std::istringstream in(script);
    std::ostringstream out, err;
    const int status = sim.run(in, out, err);
    return ScriptRun{status, out.str(), err.str()};
}

// Queues 260 draws of 1 ahead of a battle start; every value lies in the 0 to 18 range that
// Random(19) accepts.
std::string draws260() {
    std::string line = "draws";
    for (int i = 0; i < 260; ++i)
        line += " 1";
    return line + "\n";
}

struct ErrorCase {
    const char* name;
    std::string script;
    std::string err;
    int dumps; // complete dumps printed before the fault
};

// gtest prints a failing parameter with PrintTo; printing only the name keeps failure messages
// short even for the 50 MiB script of EndlessLastLine.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class SimErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SimErrors, StopWithStatusTwoAfterWhatWasPrinted) {
    const ErrorCase& c = GetParam();
    const ScriptRun run = runScript(c.script);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.err);
    // Each complete dump ends with an 'end' line, and a dump cut short by the fault has none, so
    // counting '\nend\n' counts finished dumps; restarting one byte past each hit keeps one 'end'
    // from being counted twice.
    std::size_t ends = 0;
    for (std::size_t pos = 0; (pos = run.out.find("\nend\n", pos)) != std::string::npos; ++pos)
        ++ends;
    EXPECT_EQ(ends, static_cast<std::size_t>(c.dumps));
}

INSTANTIATE_TEST_SUITE_P(
    Script, SimErrors,
    ::testing::Values(
        ErrorCase{"UnknownCommand", "dump\nfly 3\ndump\n",
                  "quorvane-sim: line 2: unknown command 'fly'\n", 1},
        ErrorCase{"MalformedKey", "down 1x\n", "quorvane-sim: line 1: malformed number '1x'\n", 0},
        ErrorCase{"MalformedHex", "down 0x\n", "quorvane-sim: line 1: malformed number '0x'\n", 0},
        ErrorCase{"NegativeCount", "tick -1\n", "quorvane-sim: line 1: malformed number '-1'\n", 0},
        ErrorCase{"MalformedDraw", "draws 1 2 x3\n",
                  "quorvane-sim: line 1: malformed number 'x3'\n", 0},
        ErrorCase{"KeyOutOfRange", "up 65536\n",
                  "quorvane-sim: line 1: key code '65536' is not a 16-bit value\n", 0},
        ErrorCase{"MissingKey", "down\n", "quorvane-sim: line 1: 'down' takes one key code\n", 0},
        ErrorCase{"EmptyQueue", "dump\n\n# start\ndown 13\n",
                  "quorvane-sim: line 4: Random(19) called with no draws queued\n", 1},
        ErrorCase{"DrawTooLarge", "draws 19\ndown 13\n",
                  "quorvane-sim: line 2: draw 19 is outside 0 to 18 for Random(19)\n", 0},
        ErrorCase{"DrawNegative", "draws -1\ndown 13\n",
                  "quorvane-sim: line 2: draw -1 is outside 0 to 18 for Random(19)\n", 0},
        // A word is shown cut to 40 bytes, every byte outside printable ASCII escaped.
        ErrorCase{"LongWordIsCut", "dump\nfly" + std::string(1000, 'y') + "\n",
                  "quorvane-sim: line 2: unknown command 'fly" + std::string(37, 'y') + "…'\n", 1},
        ErrorCase{"ControlBytesAreEscaped",
                  "down 1\x1B]0;title\x07\x9B"
                  "2J\x7F\n",
                  "quorvane-sim: line 1: malformed number '1\\x1B]0;title\\x07\\x9B2J\\x7F'\n", 0},
        ErrorCase{"Utf8IsEscaped", "\xD0\xB2\xD0\xBD\xD0\xB8\xD0\xB7 13\n",
                  "quorvane-sim: line 1: unknown command "
                  "'\\xD0\\xB2\\xD0\\xBD\\xD0\\xB8\\xD0\\xB7'\n",
                  0},
        ErrorCase{"EscapedWithinTheCut", std::string(39, 'z') + "\x01\x02 1\n",
                  "quorvane-sim: line 1: unknown command '" + std::string(39, 'z') + "\\x01…'\n",
                  0},
        // A command line is at most 64 KiB: one that goes on is refused at the bound, whatever
        // it holds (a comment after the command too).
        ErrorCase{"LineLongerThanTheBound",
                  "dump\ntick #" + std::string(maxLineBytes, 'c') + "\ndump\n",
                  "quorvane-sim: line 2: line longer than 65536 bytes\n", 1},
        ErrorCase{"EndlessLastLine", "dump\ndump\n" + std::string(50 << 20, 'x'),
                  "quorvane-sim: line 3: line longer than 65536 bytes\n", 2},
        // The computer takes a player (1 or 2), a level and a seed, or a player and "off".
        ErrorCase{"ComputerForPlayerThree", "computer 3 hard 1\n",
                  "quorvane-sim: line 1: player '3' is not 1 or 2\n", 0},
        ErrorCase{"ComputerOfNoLevel", "computer 2 expert 1\n",
                  "quorvane-sim: line 1: level 'expert' is not easy, normal or hard\n", 0},
        ErrorCase{"ComputerWithoutSeed", "computer 2 hard\n",
                  "quorvane-sim: line 1: 'computer 2' takes a level and a seed, or 'off'\n", 0},
        ErrorCase{"ComputerBareWord", "computer\n",
                  "quorvane-sim: line 1: 'computer' takes a player and a level and a seed, or a "
                  "player and 'off'\n",
                  0},
        ErrorCase{"ComputerMalformedSeed", "computer 1 easy x\n",
                  "quorvane-sim: line 1: malformed number 'x'\n", 0},
        ErrorCase{"InputWithAThirdWord", "dump\ninput 1 U R\n",
                  "quorvane-sim: line 2: 'input' takes a player and a record\n", 1},
        ErrorCase{"InputWithoutRecord", "dump\ninput 1\n",
                  "quorvane-sim: line 2: 'input' takes a player and a record\n", 1},
        ErrorCase{"InputBareWord", "dump\ninput\n",
                  "quorvane-sim: line 2: 'input' takes a player and a record\n", 1},
        ErrorCase{"InputForPlayerThree", "dump\ninput 3 U\n",
                  "quorvane-sim: line 2: player '3' is not 1 or 2\n", 1},
        ErrorCase{"InputForPlayerZeroOne", "dump\ninput 01 U\n",
                  "quorvane-sim: line 2: player '01' is not 1 or 2\n", 1},
        ErrorCase{"InputOutOfOrder", "dump\ninput 1 VR\n",
                  "quorvane-sim: line 2: record 'VR' is not '-' nor letters of UDLRBV in that "
                  "order, each once at most\n",
                  1},
        ErrorCase{"InputTwice", "dump\ninput 2 UU\n",
                  "quorvane-sim: line 2: record 'UU' is not '-' nor letters of UDLRBV in that "
                  "order, each once at most\n",
                  1},
        ErrorCase{"InputLowerCase", "dump\ninput 2 u\n",
                  "quorvane-sim: line 2: record 'u' is not '-' nor letters of UDLRBV in that "
                  "order, each once at most\n",
                  1},
        ErrorCase{"InputOtherLetter", "dump\ninput 2 UX\n",
                  "quorvane-sim: line 2: record 'UX' is not '-' nor letters of UDLRBV in that "
                  "order, each once at most\n",
                  1},
        ErrorCase{"InputDashWithLetters", "dump\ninput 2 -U\n",
                  "quorvane-sim: line 2: record '-U' is not '-' nor letters of UDLRBV in that "
                  "order, each once at most\n",
                  1},
        ErrorCase{"InputTwoDashes", "dump\ninput 2 --\n",
                  "quorvane-sim: line 2: record '--' is not '-' nor letters of UDLRBV in that "
                  "order, each once at most\n",
                  1}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// A battle with player 2 handed to the computer for `ticks` ticks; bricks never hide bonuses.
std::string computerBattle(const std::string& level, int seed, int ticks) {
    // A long queue of 1 keeps draws available throughout the battle, whatever the computer asks
    // for.
    std::string script = "draws";
    for (int i = 0; i < 3000; ++i)
        script += " 1";
    // Enter starts the battle before 'computer' hands player 2 over; the ticks then run and one
    // dump records the result.
    return script + "\ndown 13\ncomputer 2 " + level + " " + std::to_string(seed) + "\ntick " +
           std::to_string(ticks) + "\ndump\n";
}

TEST(Sim, TheComputerPlaysItsPlayerTheSameWayFromTheSameSeed) {
    // For each level, two runs from seed 7 must print the same output.
    for (const char* level : {"easy", "normal", "hard"}) {
        SCOPED_TRACE(level);
        const ScriptRun a = runScript(computerBattle(level, 7, 400));
        const ScriptRun b = runScript(computerBattle(level, 7, 400));
        ASSERT_EQ(a.status, 0) << a.err;
        EXPECT_EQ(a.out, b.out);
        // Player 2 left its corner; player 1, the keyboard's, did not.
        EXPECT_EQ(a.out.find("p2 x 280 y 280"), std::string::npos) << a.out.substr(0, 300);
        EXPECT_NE(a.out.find("p1 x 24 y 24 alive"), std::string::npos);
    }
}

TEST(Sim, AComputerHandedBackLeavesThePlayerToTheKeyboard) {
    // Off at once: the player stays where it is while the keyboard holds nothing.
    const ScriptRun run =
        runScript(computerBattle("hard", 3, 0) + "computer 2 off\ntick 50\ndump\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.rfind("p2 x 280 y 280"), std::string::npos);
    // Handed back mid-battle with its keys let go, it walks no more: the computer no longer
    // plays it.
    const ScriptRun back = runScript(computerBattle("hard", 3, 100) +
                                     "computer 2 off\nup 37\nup 38\nup 39\nup 40\nup 107\n"
                                     "tick\ndump\ntick 30\ndump\n");
    ASSERT_EQ(back.status, 0) << back.err;
    // Returns the 'p2 x .. y ..' text of the dump with the given index, counting from 0: it steps
    // past that many 'end' lines, then cuts the p2 line at ' alive'. Dump 0 is the one
    // computerBattle prints after 100 ticks.
    const auto position = [&](int dump) {
        std::size_t at = 0;
        for (int i = 0; i < dump; ++i)
            at = back.out.find("\nend\n", at) + 1;
        at = back.out.find("p2 x ", at);
        return back.out.substr(at, back.out.find(" alive", at) - at);
    };
    EXPECT_NE(position(0), "p2 x 280 y 280") << "the computer walked it first";
    // Dumps 1 and 2 are 30 ticks apart, so equal positions mean nothing moved p2 after 'off'.
    EXPECT_EQ(position(1), position(2));
}

// The `keys` and `vfirst` fields of player P's line in the last dump of `out`.
std::string heldOf(const std::string& out, int player) {
    // rfind picks the player's line in the last dump; the leading newline keeps the search from
    // matching 'p1 ' or 'p2 ' inside another line.
    const std::size_t line = out.rfind(player == 1 ? "\np1 " : "\np2 ");
    const std::size_t keys = out.find(" keys ", line);
    // Returns everything from 'keys' to the end of that line, such as 'keys 00100 vfirst 0'.
    return out.substr(keys + 1, out.find('\n', keys) - keys - 1);
}

// The cases show what the keys flags mean, in the order U D L R B, with V shown apart as vfirst:
// 'UDLRBV' gives keys 11111 vfirst 1, and 'L' alone gives 00100. A later input line replaces the
// whole record instead of adding to it.
TEST(Sim, InputHoldsTheRecordAtOnceOnAnyScreen) {
    struct Case {
        const char* script;
        const char* held1;
        const char* held2;
    };
    const Case cases[] = {
        // On the menu before any battle, no key bound yet.
        {"input 1 UDLRBV\ninput 2 -\n", "keys 11111 vfirst 1", "keys 00000 vfirst 0"},
        {"input 2 V\n", "keys 00000 vfirst 0", "keys 00000 vfirst 1"},
        {"input 2 DR\ninput 2 L\n", "keys 00000 vfirst 0", "keys 00100 vfirst 0"},
        // Records no key sequence gives.
        {"input 1 UD\ninput 2 LRV\n", "keys 11000 vfirst 0", "keys 00110 vfirst 1"},
        // In a battle, then a key of the player's: it keeps its meaning.
        {"DRAWS\ndown 13\ninput 1 UR\nup 0x54\n", "keys 00010 vfirst 0", "keys 00000 vfirst 0"},
        {"DRAWS\ndown 13\ninput 2 LB\ndown 38\n", "keys 00000 vfirst 0", "keys 10101 vfirst 1"},
        {"DRAWS\ndown 13\ndown 72\ninput 1 -\n", "keys 00000 vfirst 0", "keys 00000 vfirst 0"},
        // On the pause.
        {"DRAWS\ndown 13\ndown 27\ninput 1 RB\n", "keys 00011 vfirst 0", "keys 00000 vfirst 0"},
        // A computer's record is replaced by the next input line.
        {"DRAWS\ndown 13\ncomputer 2 hard 1\ninput 2 B\n", "keys 00000 vfirst 0",
         "keys 00001 vfirst 0"},
        // Blanks, tabs and a comment around the words.
        {"  input\t1   UV  # up\n", "keys 10000 vfirst 1", "keys 00000 vfirst 0"},
    };
    for (const Case& c : cases) {
        std::string script = c.script;
        // The DRAWS marker stands for draws260, which the cases that start a battle need;
        // substr(6) drops 'DRAWS\n'.
        if (script.rfind("DRAWS\n", 0) == 0)
            script = draws260() + script.substr(6);
        // The trace shows only the script's last 80 bytes, leaving out the long draws line.
        SCOPED_TRACE(script.substr(script.size() > 80 ? script.size() - 80 : 0));
        const ScriptRun run = runScript(script + "dump\n");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(heldOf(run.out, 1), c.held1);
        EXPECT_EQ(heldOf(run.out, 2), c.held2);
    }
}

TEST(Sim, InputRecordsPlayAsTheKeysThatHoldThem) {
    // Player 1 walks right, then down; player 2 drops a bomb. The same by keys and by records.
    const std::string keys = draws260() + "down 13\ndown 72\ndown 107\ntick 4\nup 107\ndump\n"
                                          "up 72\ndown 71\ntick 4\nsecond\ntick 3\ndump\n";
    const std::string records = draws260() + "down 13\ninput 1 R\ninput 2 B\ntick 4\n"
                                             "input 2 -\ndump\ninput 1 DV\ntick 4\nsecond\n"
                                             "tick 3\ndump\n";
    const ScriptRun byKeys = runScript(keys);
    const ScriptRun byRecords = runScript(records);
    ASSERT_EQ(byKeys.status, 0) << byKeys.err;
    ASSERT_EQ(byRecords.status, 0) << byRecords.err;
    // Both runs must print the same output, dumps included, so a record acts on the game exactly
    // like the keys it stands for.
    EXPECT_EQ(byRecords.out, byKeys.out);
    EXPECT_EQ(byKeys.out.find("p1 x 24 y 24 alive"), std::string::npos) << "player 1 moved";
    EXPECT_NE(byKeys.out.find("out 1 keys 00000"), std::string::npos) << "a bomb dropped";
}

TEST(Sim, LinesUpToTheBoundAreTakenWhole) {
    // Exactly at the bound, with and without a line break, and a last line without one.
    const std::string full = "#" + std::string(maxLineBytes - 1, 'c');
    for (const std::string& script :
         {full + "\ndump\n", "dump\n" + full, "dump\n" + full + "\n", std::string("dump")}) {
        const ScriptRun run = runScript(script);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("\nend\n"), std::string::npos);
    }
    EXPECT_EQ(runScript("dump\n\n\ndump\nfly\n").err,
              "quorvane-sim: line 5: unknown command 'fly'\n")
        << "empty lines count";
}

TEST(Sim, CommentLinesOfAnyLengthAreSkipped) {
    // A replay's recorded dump may hold a comment line far longer than a command may be.
    const std::string longComment = "# calls:" + std::string(3 * maxLineBytes + 5, 'c');
    const ScriptRun run =
        runScript(longComment + "\ndump\n \t#" + std::string(maxLineBytes, '#') + "\n" +
                  longComment.substr(0, maxLineBytes + 1) + "\ndump\nfly\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "quorvane-sim: line 6: unknown command 'fly'\n") << "every line counted";
    EXPECT_EQ(run.out.find("\nend\n") != std::string::npos, true);
    // A comment longer than the bound, with no line break at the end of the script, still ends the
    // run with status 0.
    EXPECT_EQ(runScript("dump\n" + longComment).status, 0) << "a long last line of comment";
}

TEST(Sim, ReadsCommentsBlanksTabsAndHexCodes) {
    // Blank and tab-only lines are skipped, a tab may separate words, the key code may be written
    // in hex, the line may end in CRLF, and a comment may follow a command.
    const ScriptRun run = runScript("# a comment\n\n  \t\n" + draws260() +
                                    "down\t0x0D   # Enter\r\ntick 2 # two ticks\ndump\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Compared with TheExampleOfAStartedBattle, the two ticks after Enter change only 'starting'
    // and 'anim' on the first line.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
              "screen 2 menu 1 wins 0 0 clock 5:0 starting 0 anim 2 timers 1 1 closed 0");
}

TEST(Sim, TheExampleOfAStartedBattle) {
    const ScriptRun run = runScript(draws260() + "down 13\ndump\n");
    ASSERT_EQ(run.status, 0);
    std::istringstream lines(run.out);
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line))
        all.push_back(line);
    // A dump is 28 lines: the first line, the p1 and p2 lines, 19 row lines, two lines of slots
    // beginning with bombs, then cues, calls, draws and end.
    ASSERT_EQ(all.size(), 28u);
    EXPECT_EQ(all[0], "screen 2 menu 1 wins 0 0 clock 5:0 starting 1 anim 0 timers 1 1 closed 0");
    EXPECT_EQ(all[1], "p1 x 24 y 24 alive 1 frame 0 facing 0 toggle 0 death -1 power 2 max 1 out "
                      "0 keys 00000 vfirst 0");
    EXPECT_EQ(all[2], "p2 x 280 y 280 alive 1 frame 0 facing 0 toggle 0 death -1 power 2 max 1 "
                      "out 0 keys 00000 vfirst 0");
    EXPECT_EQ(all[3], "row 0: 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1");
    // Rows and columns 19 and 20 keep their program-start zeros: 80 slots listed.
    EXPECT_EQ(all[22].rfind("bombs: 0,19=0/0/0 0,20=0/0/0 1,19=0/0/0", 0), 0u);
    // At program start the grid has 21 * 21 = 441 slots, all listed (see the next test); once the
    // battle sets rows and columns 0 to 18, 441 - 19 * 19 = 80 slots remain listed.
    EXPECT_EQ(std::count(all[22].begin(), all[22].end(), '='), 80);
    EXPECT_EQ(std::count(all[23].begin(), all[23].end(), '='), 80);
    EXPECT_EQ(all[24], "cues:");
    EXPECT_EQ(all[25], "calls: drawHeader");
    EXPECT_EQ(all[26], "draws 0");
    EXPECT_EQ(all[27], "end");
}

TEST(Sim, AtProgramStartEverySlotIsListedWithZeros) {
    const ScriptRun run = runScript("dump\n");
    const std::size_t bombs = run.out.find("bombs:");
    const std::string line = run.out.substr(bombs, run.out.find('\n', bombs) - bombs);
    EXPECT_EQ(std::count(line.begin(), line.end(), '='), 441);
    EXPECT_NE(run.out.find("fires: 0,0=0/0/0 0,1=0/0/0"), std::string::npos);
    EXPECT_NE(run.out.find("p1 x 0 y 0 alive 0 frame 0 facing 0 toggle 0 death 0 power 0 max 0 "
                           "out 0 keys 00000 vfirst 0\n"),
              std::string::npos);
}

TEST(Sim, TicksAndSecondsNeedTheirTimers) {
    // With no battle started both timers are off ('timers 0 0'), so tick and second change nothing
    // and the clock stays 0:0.
    const ScriptRun run = runScript("tick 3\nsecond 3\ndump\n");
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
              "screen 1 menu 1 wins 0 0 clock 0:0 starting 0 anim 0 timers 0 0 closed 0");
}

// A stream that accepts nothing, like a full disk.
class FullStream : public std::streambuf {
  protected:
    // With no put area set, every character reaches overflow, which refuses it, so the stream's
    // first write sets badbit.
    int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(Sim, OutputThatCannotBeWrittenIsAFailure) {
    Simulator sim;
    FullStream full;
    std::ostream out(&full);
    std::istringstream in("dump\ndump\n");
    std::ostringstream err;
    EXPECT_EQ(sim.run(in, out, err), 2);
    EXPECT_EQ(err.str(), "quorvane-sim: line 1: cannot write the output\n");
}

// A script whose reading fails part-way, after its first line.
class BrokenScript : public std::streambuf {
  public:
    // The get area covers only the five bytes of 'dump\n'; the array's sixth byte, the string's
    // terminating NUL, stays outside it.
    BrokenScript() { setg(text, text, text + 5); }

  protected:
    // Once the five bytes are used, the next read throws; istream catches an exception from its
    // buffer and sets badbit, rethrowing it only if badbit is enabled in its exceptions mask.
    int_type underflow() override { throw std::ios_base::failure("read error"); }

  private:
    char text[6] = "dump\n";
};

TEST(Sim, AScriptThatCannotBeReadToItsEndIsAFailure) {
    Simulator sim;
    BrokenScript broken;
    std::istream in(&broken);
    std::ostringstream out, err;
    EXPECT_EQ(sim.run(in, out, err), 2);
    EXPECT_EQ(err.str(), "quorvane-sim: cannot read the script after line 1\n");
    EXPECT_NE(out.str().find("\nend\n"), std::string::npos);
}

} // namespace
} // namespace quorvane
