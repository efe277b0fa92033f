// What the replays list reads of a replay without watching it: the sides, the score and the
// length of real replays (recorded by the game, or by the recorder here), and a broken file
// said to be broken; the folder listed newest first.
#include "replay/replay_summary.h"

#include "controls/computer_source.h"
#include "tests/replay/recorded_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// Builds the expected side of a replay from its kind, an optional computer level and the
// this-machine flag, leaving the fourth field (the one the header's "(watched)" sets below) at its
// default.
ReplaySide side(ReplaySide::Kind kind, std::optional<ai::Level> level = std::nullopt,
                bool thisMachine = false) {
    return ReplaySide{kind, level, thisMachine};
}

using Kind = ReplaySide::Kind;
using State = ReplaySummary::State;

// A scratch folder for one test: made fresh under /tmp, and removed with everything in it when the
// object goes out of scope.
class Folder {
  public:
    Folder() {
        // mkdtemp rewrites the XXXXXX in place, so the pattern has to be a writable array and not
        // a string literal.
        char pattern[] = "/tmp/quorvane-summary-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~Folder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code error;
        fs::remove_all(path, error);
    }
    // Binary mode writes the text byte for byte. The temporary stream is flushed and closed at the
    // end of the statement, so the file is complete before its path is returned.
    std::string file(const std::string& name, const std::string& text) const {
        const std::string at = path + "/" + name;
        std::ofstream(at, std::ios::binary) << text;
        return at;
    }
    std::string path;
};

// Counts the lines that are exactly "second", one per second of the round clock, which is the
// length a summary should report. Each match adds 1 and every other line adds 0.
long long countSeconds(const std::string& text) {
    long long n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        n += line == "second";
    return n;
}

// Replaces the first occurrence only. A missing line fails the test but hands the text back
// unchanged, so the remaining cases still run.
std::string replaceLine(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// A whole match against the computer at the hard level, recorded as the game records it.
struct ComputerMatch {
    // Seed 11 with the hard computer as player 2. The source is unset again before the local
    // ComputerSource is destroyed, because the screens keep only a pointer to it.
    ComputerMatch() {
        test::RecordedGame game(11);
        ComputerSource computer(2, ai::Level::hard, 77);
        game.screens.setSource(2, &computer);
        game.press(vk::enter);
        game.playToTheEnd();
        game.screens.setSource(2, nullptr);
        text = game.sink.replays.at(0);
        wins[0] = game.st().wins1;
        wins[1] = game.st().wins2;
    }
    std::string text;
    int wins[2];
};

// A function-local static: the match is played once, on first use, and both tests read the same
// text and score.
const ComputerMatch& computerMatch() {
    static const ComputerMatch match;
    return match;
}

TEST(ReplaySummary, RealReplaysGiveTheirSidesScoreAndLength) {
    const ComputerMatch& match = computerMatch();
    // playToTheEnd stops when one side has five wins, so exactly one of the two counts must be 5.
    ASSERT_TRUE(match.wins[0] == 5 || match.wins[1] == 5);
    ASSERT_NE(match.text.find("\n# player 2 computer hard\n"), std::string::npos);
    const long long seconds = countSeconds(match.text);
    ASSERT_GT(seconds, 10);
    // The macro is joined to the literal at compile time, so it must expand to a string literal;
    // these replays are fixture files kept in the source tree.
    const std::string fixtures = QUORVANE_SOURCE_DIR "/tests/sim/replays/";
    Folder folder;
    // The body of an online match's replay is written as a local one's; its header says
    // who played where.
    const std::string online =
        replaceLine(replaceLine(match.text, "# player 1 keyboard\n", "# player 1 online host\n"),
                    "# player 2 computer hard\n", "# player 2 online peer (this machine)\n");
    // Without a level word, the header must still read as a computer side, with no level.
    const std::string older =
        replaceLine(match.text, "# player 2 computer hard\n", "# player 2 computer\n");
    // Cut short before its final dump (the game killed): the score is where it stopped.
    const std::string cut = match.text.substr(0, match.text.rfind("\ndump\n") + 1);

    const ReplaySide keyboard = side(Kind::keyboard);
    const ReplaySide hard = side(Kind::computer, ai::Level::hard);
    // The expected summary for each replay. The cut replay keeps the full match's score and
    // length, because the last "dump" comes after the last second and the last round's result.
    const struct {
        const char* name;
        std::string path;
        State state;
        ReplaySide side1, side2;
        int wins1, wins2;
        long long seconds;
    } cases[] = {
        {"two players, one round then left", fixtures + "round-then-left.qvr", State::complete,
         keyboard, keyboard, 0, 1, 16},
        {"two players, closed in the battle", fixtures + "closed-after-a-death.qvr",
         State::complete, keyboard, keyboard, 0, 0, 3},
        {"against the computer", folder.file("computer.qvr", match.text), State::complete, keyboard,
         hard, match.wins[0], match.wins[1], seconds},
        {"the computer in an older replay: no level", folder.file("older.qvr", older),
         State::complete, keyboard, side(Kind::computer), match.wins[0], match.wins[1], seconds},
        {"online", folder.file("online.qvr", online), State::complete, side(Kind::onlineHost),
         side(Kind::onlinePeer, std::nullopt, true), match.wins[0], match.wins[1], seconds},
        {"cut short", folder.file("cut.qvr", cut), State::cutShort, keyboard, hard, match.wins[0],
         match.wins[1], seconds},
    };
    // SCOPED_TRACE adds the case name to every failure inside the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReplaySummary summary = summariseReplay(c.path);
        EXPECT_EQ(summary.state, c.state);
        EXPECT_EQ(summary.sides[0], c.side1);
        EXPECT_EQ(summary.sides[1], c.side2);
        EXPECT_EQ(summary.wins[0], c.wins1);
        EXPECT_EQ(summary.wins[1], c.wins2);
        EXPECT_EQ(summary.seconds, c.seconds);
    }
}

TEST(ReplaySummary, ABrokenFileIsSaidToBeBroken) {
    const ComputerMatch& match = computerMatch();
    Folder folder;
    // One line of 70000 bytes, longer than the 65536-byte line bound the simulator refuses.
    const std::string tooLong = folder.file("long.qvr", "tick " + std::string(70000, '1') + "\n");
    const std::string big = folder.file("big.qvr", "");
    // One byte past the size limit, so the size alone has to make it broken, whatever its
    // contents.
    fs::resize_file(big, maxSummarisedBytes + 1); // sparse: nothing is written
    // A directory with a replay's name, which cannot be read as a file.
    fs::create_directory(folder.path + "/folder.qvr");
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"missing", folder.path + "/none.qvr"},
        {"a folder", folder.path + "/folder.qvr"},
        {"not a script", folder.file("bytes.qvr", std::string("\x7f"
                                                              "ELF\x02\x01\x01\0\n",
                                                              9))},
        {"an unknown command", folder.file("word.qvr", "# player 1 keyboard\njump 3\n")},
        {"a command after the final dump", folder.file("after.qvr", match.text + "tick\n")},
        {"a command line too long", tooLong},
        {"larger than any replay", big},
        // No final dump: played, and the simulator refuses a draw out of range.
        {"refused when played", folder.file("draws.qvr", "draws 999\ndown 13\ntick\n")},
    };
    // Every case, whatever went wrong, must come out as broken rather than cut short or complete.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReplaySummary summary = summariseReplay(c.path);
        EXPECT_EQ(summary.state, State::broken);
    }
}

// Header words for one side. Cases expecting {} must parse to a default ReplaySide, meaning not
// understood: a suffix on the wrong kind, both suffixes together, an unknown word, or nothing at
// all. "computer clever" still gives a computer, but with no level.
TEST(ReplaySummary, TheSidesAsTheHeaderNamesThem) {
    const struct {
        const char* kind;
        ReplaySide side;
    } cases[] = {
        {"keyboard", side(Kind::keyboard)},
        {"gamepad", side(Kind::gamepad)},
        {"computer", side(Kind::computer)},
        {"computer easy", side(Kind::computer, ai::Level::easy)},
        {"computer normal", side(Kind::computer, ai::Level::normal)},
        {"computer clever", side(Kind::computer)},
        {"online host (this machine)", side(Kind::onlineHost, std::nullopt, true)},
        {"online peer", side(Kind::onlinePeer)},
        {"online host (watched)", ReplaySide{Kind::onlineHost, std::nullopt, false, true}},
        {"online peer (watched)", ReplaySide{Kind::onlinePeer, std::nullopt, false, true}},
        {"keyboard (watched)", {}},
        {"online (watched)", {}},
        {"online host (watched) (this machine)", {}},
        {"keyboard (this machine)", {}},
        {"robot", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseReplaySide(c.kind), c.side) << c.kind;
}

// Only regular files named date_time.qvr, with an optional -n suffix, should be listed. Their
// contents do not matter, so each file just holds "tick".
TEST(ReplayList, NewestFirstReplaysOnly) {
    Folder folder;
    for (const char* name : {"2026-12-17_21-04-33.qvr", "2027-01-02_08-00-00.qvr",
                             "2026-12-17_21-04-33-2.qvr", "notes.txt", "2026-12-17.qvr"})
        folder.file(name, "tick\n");
    // Its name would sort first if directories were listed.
    fs::create_directory(folder.path + "/2028-01-01_00-00-00.qvr"); // a folder of that name
    const std::vector<ReplayEntry> listed = listReplays(folder.path);
    std::vector<std::string> names;
    for (const ReplayEntry& entry : listed)
        names.push_back(fs::path(entry.path).filename().string());
    // Newest first. Of two replays from the same second, the one with the -2 suffix comes first.
    EXPECT_EQ(names,
              (std::vector<std::string>{"2027-01-02_08-00-00.qvr", "2026-12-17_21-04-33-2.qvr",
                                        "2026-12-17_21-04-33.qvr"}));
    ASSERT_FALSE(listed.empty());
    const ReplayEntry& first = listed.front();
    // The date and time of the newest entry are read from its file name.
    EXPECT_EQ((std::vector<int>{first.year, first.month, first.day, first.hour, first.minute,
                                first.second}),
              (std::vector<int>{2027, 1, 2, 8, 0, 0}));
    // At most the newest `limit`; nothing for a folder that is not there.
    EXPECT_EQ(listReplays(folder.path, 2).size(), 2u);
    // With a limit of 2, the second entry is the -2 file, which the stamp numbers 2.
    EXPECT_EQ(listReplays(folder.path, 2).back().stamp.nth, 2);
    // A folder that does not exist gives an empty list, with no exception.
    EXPECT_TRUE(listReplays(folder.path + "/none").empty());
}

} // namespace
} // namespace quorvane
