// The settings file's entries: what each may hold, what is reported, and the game's edits.
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace quorvane::settings {
namespace {

using Names = std::vector<std::string>;

// The example of README.md, every entry set.
constexpr const char* completeExample = R"(# Quorvane's settings
[window]
scale = 3
fullscreen = true

[sound]
volume = 40
mute = true

[update]
check = false

[keys.player1]
up = "W"
down = "S"
left = "A"
right = "D"
bomb = "Left Ctrl"

[keys.player2]
up = "Keypad 8"
down = "Keypad 5"
left = "Keypad 4"
right = "Keypad 6"
bomb = ["Keypad +", "Right Ctrl"]

[pads]
player1 = "Xbox 360 Controller"
player2 = "03000000de280000ff11000001000000"

[replays]
keep = 10

[computer]
level = "hard"
player2 = true

[online]
input_delay = 4
)";

// Parses the full example, every section set, and checks that each entry lands in its field with
// no problem reported; the second player's bomb shows that a list keeps its names in the file's
// order.
TEST(SettingsFile, EveryEntryOfTheCompleteExample) {
    const Loaded loaded = parseSettings(completeExample, "settings.toml");
    EXPECT_TRUE(loaded.parsed);
    EXPECT_TRUE(loaded.problems.empty()) << loaded.problems.front();
    const Settings& s = loaded.settings;
    EXPECT_EQ(s.scale, 3);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_EQ(s.volume, 40);
    EXPECT_TRUE(s.mute);
    EXPECT_FALSE(s.updateCheck);
    // keys[0] holds the first player's five actions in the order up, down, left, right, bomb, each
    // a list of key names; a single name in the file becomes a one-name list.
    EXPECT_EQ(s.keys[0], (std::array<Names, 5>{Names{"W"}, {"S"}, {"A"}, {"D"}, {"Left Ctrl"}}));
    // Index 4 is the bomb, given in the example as a list of two names.
    EXPECT_EQ(s.keys[1][4], (Names{"Keypad +", "Right Ctrl"}));
    EXPECT_EQ(s.pads[0], "Xbox 360 Controller");
    EXPECT_EQ(s.pads[1], "03000000de280000ff11000001000000");
    EXPECT_EQ(s.replaysKeep, 10);
    EXPECT_EQ(s.computerLevel, ComputerLevel::hard);
    EXPECT_TRUE(s.computerPlays);
    EXPECT_EQ(s.inputDelay, 4);
}

// A comment alone is valid TOML with nothing set, so every field keeps its default and nothing is
// reported.
TEST(SettingsFile, AnEmptyFileGivesTheDefaults) {
    const Loaded loaded = parseSettings("# nothing yet\n", "settings.toml");
    EXPECT_TRUE(loaded.parsed);
    EXPECT_TRUE(loaded.problems.empty());
    const Settings& s = loaded.settings;
    // Comparing with a value-initialised Settings checks all fields at once; the lines after spell
    // out what those defaults are.
    EXPECT_EQ(s, Settings{});
    // scale is optional: with no entry it is left unset rather than given a number.
    EXPECT_FALSE(s.scale.has_value());
    EXPECT_FALSE(s.fullscreen);
    EXPECT_EQ(s.fit, WindowFit::sharp);
    EXPECT_EQ(s.language, std::nullopt);
    EXPECT_EQ(s.volume, 100);
    EXPECT_FALSE(s.mute);
    EXPECT_TRUE(s.updateCheck);
    EXPECT_EQ(s.replaysKeep, 50);
    EXPECT_EQ(s.computerLevel, ComputerLevel::normal);
    EXPECT_FALSE(s.computerPlays);
    // autoInputDelay is the value that the word auto in the file turns into, as the cases below
    // show.
    EXPECT_EQ(s.inputDelay, autoInputDelay);
}

// A value that the game takes, or refuses with a message while keeping the default.
struct ValueCase {
    // The whole file text, a table header and one entry, parsed on its own.
    const char* text;
    std::function<bool(const Settings&)> holds;
    const char* problem; // part of the one message; nullptr: none
};

// Every case is a separate file, so one refused value cannot hide another; each refused value
// yields exactly one message and leaves all settings at their defaults.
TEST(SettingsFile, ValuesAreCheckedEachOnItsOwn) {
    const auto defaults = [](const Settings& s) { return s == Settings{}; };
    // Messages have the shape "file:line: key must be ..., not value; the default is kept", the
    // value quoted as written. scale = 2.0 is refused though equal to 2, and "Auto" is refused
    // because only lower-case auto is taken. An unknown key is reported on its own line, an
    // unknown inner table on its header's line.
    const ValueCase cases[] = {
        {"[window]\nscale = 1", [](const Settings& s) { return s.scale == 1; }, nullptr},
        {"[window]\nscale = 8", [](const Settings& s) { return s.scale == 8; }, nullptr},
        {"[window]\nscale = 0", defaults,
         "settings.toml:2: window.scale must be a whole number from 1 to 8, not 0; the default is "
         "kept"},
        {"[window]\nscale = 12", defaults,
         "window.scale must be a whole number from 1 to 8, not 12"},
        {"[window]\nscale = 2.0", defaults, "window.scale must be a whole number"},
        {"[window]\nscale = \"2\"", defaults, "not \"2\""},
        {"[window]\nfullscreen = 1", defaults, "window.fullscreen must be true or false, not 1"},
        {"[game]\nlanguage = \"en\"",
         [](const Settings& s) { return s.language == Language::english; }, nullptr},
        {"[game]\nlanguage = \"ru\"",
         [](const Settings& s) { return s.language == Language::russian; }, nullptr},
        {"[game]\nlanguage = \"english\"", defaults,
         "game.language must be \"ru\" or \"en\", not \"english\""},
        {"[window]\nfit = \"whole\"", [](const Settings& s) { return s.fit == WindowFit::whole; },
         nullptr},
        {"[window]\nfit = \"sharp\"", [](const Settings& s) { return s.fit == WindowFit::sharp; },
         nullptr},
        {"[window]\nfit = \"stretch\"", defaults,
         "window.fit must be \"sharp\" or \"whole\", not \"stretch\""},
        {"[sound]\nvolume = 0", [](const Settings& s) { return s.volume == 0; }, nullptr},
        {"[sound]\nvolume = 101", defaults, "sound.volume must be a whole number from 0 to 100"},
        {"[sound]\nvolume = -5", defaults, "not -5"},
        {"[sound]\nmute = \"yes\"", defaults, "sound.mute must be true or false"},
        {"[update]\ncheck = false", [](const Settings& s) { return !s.updateCheck; }, nullptr},
        {"[keys.player2]\nbomb = \"=\"",
         [](const Settings& s) { return s.keys[1][4] == Names{"="}; }, nullptr},
        {"[keys.player1]\nup = []", defaults,
         "keys.player1.up must be a key's name or a list of key names, not a list"},
        {"[keys.player1]\nup = \"\"", defaults, "keys.player1.up must be a key's name"},
        {"[keys.player1]\nleft = [\"F\", 3]", defaults, "keys.player1.left must be"},
        {"[keys.player1]\njump = \"J\"", defaults, "unknown entry 'keys.player1.jump', ignored"},
        {"[keys.player3]\nup = \"J\"", defaults,
         "settings.toml:1: unknown entry 'keys.player3', ignored"},
        {"[pads]\nplayer2 = 2", defaults, "pads.player2 must be a pad's name or GUID"},
        {"[replays]\nkeep = 0", [](const Settings& s) { return s.replaysKeep == 0; }, nullptr},
        {"[replays]\nkeep = -1", defaults, "replays.keep must be a whole number from 0 on, not -1"},
        {"[computer]\nlevel = \"easy\"",
         [](const Settings& s) { return s.computerLevel == ComputerLevel::easy; }, nullptr},
        {"[computer]\nlevel = \"insane\"", defaults,
         "computer.level must be \"easy\", \"normal\" or \"hard\", not \"insane\""},
        {"[computer]\nplayer2 = true", [](const Settings& s) { return s.computerPlays; }, nullptr},
        {"[computer]\nplayer2 = \"yes\"", defaults, "computer.player2 must be true or false"},
        {"[online]\ninput_delay = 0", [](const Settings& s) { return s.inputDelay == 0; }, nullptr},
        {"[online]\ninput_delay = 9", defaults,
         "online.input_delay must be \"auto\" or a whole number from 0 to 8, not 9"},
        {"[online]\ninput_delay = \"auto\"",
         [](const Settings& s) { return s.inputDelay == autoInputDelay; }, nullptr},
        {"[online]\ninput_delay = 8", [](const Settings& s) { return s.inputDelay == 8; }, nullptr},
        {"[online]\ninput_delay = \"Auto\"", defaults,
         "online.input_delay must be \"auto\" or a whole number from 0 to 8, not \"Auto\""},
        {"[online]\ninput_delay = -1", defaults, "online.input_delay must be \"auto\""},
        {"window = 3", defaults, "'window' must be a table, not 3; its defaults are kept"},
        {"[window]\nzoom = 2", defaults, "settings.toml:2: unknown entry 'window.zoom', ignored"},
        {"theme = \"dark\"", defaults, "unknown entry 'theme', ignored"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.text);
        const Loaded loaded = parseSettings(c.text, "settings.toml");
        EXPECT_TRUE(loaded.parsed);
        EXPECT_TRUE(c.holds(loaded.settings));
        if (c.problem) {
            // ASSERT stops the test at the first case with a wrong count, so problems[0] below is
            // never read past the end.
            ASSERT_EQ(loaded.problems.size(), 1u);
            // Only a part of the message is matched, so the rest of its wording may change without
            // breaking these cases.
            EXPECT_NE(loaded.problems[0].find(c.problem), std::string::npos) << loaded.problems[0];
        } else {
            // A value that is taken must not be reported either.
            EXPECT_TRUE(loaded.problems.empty());
        }
    }
}

TEST(SettingsFile, AnUnknownTableIsReportedOnceAndTheRestStillCounts) {
    const Loaded loaded = parseSettings("[colours]\nred = 1\nblue = 2\n\n[window]\nscale = 9\n"
                                        "fullscreen = true\n",
                                        "s.toml");
    ASSERT_EQ(loaded.problems.size(), 2u);
    EXPECT_EQ(loaded.problems[0], "s.toml:1: unknown entry 'colours', ignored");
    EXPECT_EQ(loaded.problems[1].rfind("s.toml:6: window.scale", 0), 0u);
    EXPECT_TRUE(loaded.settings.fullscreen);
    // scale stays unset, as by default, since 9 was refused.
    EXPECT_FALSE(loaded.settings.scale);
}

// Names and values from the file reach standard error cut and escaped: no control sequence
// gets through to the terminal, and a long name cannot flood it.
TEST(SettingsFile, TextFromTheFileIsShownCutAndEscaped) {
    struct Case {
        std::string text;
        std::string shown; // part of the first message
    };
    // Ten thousand characters, far beyond both cuts, used once as a key and once as a value.
    const std::string longKey(10000, 'k');
    // Entry names are cut at 60 characters and then an ellipsis ("sound." plus 54 k's); quoted
    // values are cut at 40. Control bytes and non-ASCII bytes both appear as \x with two capital
    // hex digits, whether they came from a TOML escape or raw text.
    const Case cases[] = {
        {"[window]\n\"\\u001b[2Jzoom\" = 2\n", "unknown entry 'window.\\x1B[2Jzoom', ignored"},
        {"\"caf\xC3\xA9\" = 1\n", "unknown entry 'caf\\xC3\\xA9', ignored"},
        {"[sound]\n" + longKey + " = 1\n",
         "unknown entry 'sound." + longKey.substr(0, 54) + "\xE2\x80\xA6', ignored"},
        {"[computer]\nlevel = \"\\u001b]0;owned\\u0007\"\n",
         "not \"\\x1B]0;owned\\x07\"; the default is kept"},
        // Not TOML: the library's own words about the line are escaped too.
        {"[window]\nscale = \x1b[31m\n", "cannot be read"},
        {"[computer]\nlevel = \"" + longKey + "\"\n",
         "not \"" + longKey.substr(0, 40) + "\xE2\x80\xA6\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        const Loaded loaded = parseSettings(c.text, "settings.toml");
        // ASSERT stops the case here, before problems[0] is read, when nothing was reported.
        ASSERT_FALSE(loaded.problems.empty());
        // Every message, not only the first, must be under 300 bytes and hold no byte from 0 to
        // 31; the ellipsis and other non-ASCII bytes pass, being negative with a signed char and
        // 0x80 or more with an unsigned one.
        for (const std::string& line : loaded.problems) {
            EXPECT_LT(line.size(), 300u) << line;
            EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char ch) {
                return ch >= 0 && ch < 0x20;
            })) << line;
        }
        EXPECT_NE(loaded.problems[0].find(c.shown), std::string::npos) << loaded.problems[0];
    }
}

TEST(SettingsFile, TextThatIsNotTomlGivesEveryDefaultAndNamesItsLine) {
    const char* broken[] = {"[window]\nscale = 3\nfullscreen = \n", "[window\nscale = 3\n",
                            "[window]\nscale = 3\nscale = 4\n"};
    // A key given twice: the line of its first value, where the library stops.
    const unsigned lines[] = {3, 1, 3};
    // The bound 3 matches the length of both arrays.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(broken[i]);
        const Loaded loaded = parseSettings(broken[i], "settings.toml");
        EXPECT_FALSE(loaded.parsed);
        EXPECT_EQ(loaded.settings, Settings{});
        ASSERT_EQ(loaded.problems.size(), 1u);
        const std::string& line = loaded.problems[0];
        EXPECT_EQ(line.rfind("settings.toml:" + std::to_string(lines[i]) + ": ", 0), 0u) << line;
        EXPECT_NE(line.find("the file is left as it is"), std::string::npos);
    }
}

// The game's edits: one value set, the rest of the text as the player wrote it.
struct EditCase {
    const char* name;
    const char* before;
    // The table's dotted name, such as keys.player1.
    const char* table;
    const char* key;
    // The new value as TOML text, as made by tomlValue or inputDelayValue: 3, true, or hard in
    // quotes.
    std::string value;
    const char* after; // nullptr: written anew by the serialiser, checked by reading it back
};

// withValue rewrites the one value only; trailing comments, spacing, other tables and the form the
// player used, a dotted key or an inline table, stay. A missing key goes on a new line right under
// its table's header, ahead of any comment there; a missing table is appended after a blank line,
// and a last line without a line feed gets one.
TEST(SettingsEdit, OneValueChangesAndEverythingElseStays) {
    // In the inline table holding größe the edit still hits the right value, though that name's
    // letters take two bytes each. For an inline or dotted-key table lacking the key, the exact
    // output is not fixed, so only its reading back is checked.
    const EditCase cases[] = {
        {"the value where it stands", "# mine\n[window]\nscale = 2   # big\nfullscreen = false\n",
         "window", "scale", tomlValue(3),
         "# mine\n[window]\nscale = 3   # big\nfullscreen = false\n"},
        {"a value already so", "[window] # w\nscale = 3\n", "window", "scale", tomlValue(3),
         "[window] # w\nscale = 3\n"},
        {"a new line under the table's header", "[sound]\nvolume = 5\n\n[window] # here\n# c\n",
         "window", "fullscreen", tomlValue(true),
         "[sound]\nvolume = 5\n\n[window] # here\nfullscreen = true\n# c\n"},
        {"a header on the last line without a line feed", "[window]", "window", "scale",
         tomlValue(2), "[window]\nscale = 2\n"},
        {"a new table at the end", "[sound]\nmute = false", "window", "scale", tomlValue(4),
         "[sound]\nmute = false\n\n[window]\nscale = 4\n"},
        {"an empty file", "", "window", "scale", tomlValue(1), "[window]\nscale = 1\n"},
        {"a dotted key", "window.scale = 2 # dotted\n", "window", "scale", tomlValue(5),
         "window.scale = 5 # dotted\n"},
        {"after letters of more than one byte", "window = { \"größe\" = 1, scale = 2 }\n", "window",
         "scale", tomlValue(6), "window = { \"größe\" = 1, scale = 6 }\n"},
        {"a boolean", "[sound]\nmute = false # shh\n", "sound", "mute", tomlValue(true),
         "[sound]\nmute = true # shh\n"},
        {"a level, a word in quotes", "[computer]\nlevel = \"easy\" # mine\n", "computer", "level",
         tomlValue(ComputerLevel::hard), "[computer]\nlevel = \"hard\" # mine\n"},
        {"the menu's choice", "", "computer", "player2", tomlValue(true),
         "[computer]\nplayer2 = true\n"},
        {"an inline table without the key", "window = { scale = 2 }\n", "window", "fullscreen",
         tomlValue(true), nullptr},
        {"a table made by dotted keys without the key", "window.scale = 2\n", "window",
         "fullscreen", tomlValue(false), nullptr},
        {"the input delay set to auto", "[online]\ninput_delay = 3 # slow line\n", "online",
         "input_delay", inputDelayValue(autoInputDelay),
         "[online]\ninput_delay = \"auto\" # slow line\n"},
        {"the input delay fixed again", "[online]\ninput_delay = \"auto\"\n", "online",
         "input_delay", inputDelayValue(4), "[online]\ninput_delay = 4\n"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every before text here is TOML with no plain value where the table should be, so an
        // edited text must come back.
        const std::optional<std::string> after = withValue(c.before, c.table, c.key, c.value);
        ASSERT_TRUE(after.has_value());
        if (c.after) {
            EXPECT_EQ(*after, c.after);
        }
        // Whatever the way, the text reads back with the value set and the rest kept.
        const Loaded before = parseSettings(c.before, "before");
        const Loaded got = parseSettings(*after, "after");
        ASSERT_TRUE(got.parsed) << *after;
        Settings expected = before.settings;
        // c.key is a const char*, so it is turned into a std::string first; comparing the pointers
        // would compare addresses, not text.
        if (std::string(c.key) == "scale") {
            // value holds TOML text, so stoi of "3" gives 3.
            expected.scale = std::stoi(c.value);
        } else if (std::string(c.key) == "fullscreen") {
            expected.fullscreen = c.value == "true";
        } else if (std::string(c.key) == "mute") {
            expected.mute = c.value == "true";
        } else if (std::string(c.key) == "level") {
            // The only level case writes hard.
            expected.computerLevel = ComputerLevel::hard;
        } else if (std::string(c.key) == "player2") {
            expected.computerPlays = c.value == "true";
        } else if (std::string(c.key) == "input_delay") {
            // The auto case's value is the word auto with its quotes, so it is compared with them
            // included; any other value is a number such as 4.
            expected.inputDelay = c.value == "\"auto\"" ? autoInputDelay : std::stoi(c.value);
        }
        EXPECT_EQ(got.settings, expected) << *after;
        // An edit must neither add nor remove problems elsewhere in the file.
        EXPECT_EQ(got.problems.size(), before.problems.size()) << *after;
    }
}

// The games last joined: each entry read on its own, a bad one reported with its line and
// left out, the good ones kept in their order; at most five; written and read back alike.
TEST(SettingsRecentGames, BadEntriesAreLeftOutAndTheRestKept) {
    using List = std::vector<std::string>;
    // The 12 characters appended after these letters in the third case make that entry two
    // characters longer than maxRecentGameText.
    const std::string tooLong(maxRecentGameText - 10, 'a');
    const struct Case {
        const char* what;
        std::string text;
        List kept;
        std::vector<std::string> problems; // each a part of one message, in order
    } cases[] = {
        {"codes, addresses and found games",
         "[online]\nrecent = [\"30AG-085P\", \"192.168.1.20:41414\", \"kitchen "
         "(192.168.1.7:5000)\", "
         "\"friend.example.org\"]",
         {"30AG-085P", "192.168.1.20:41414", "kitchen (192.168.1.7:5000)", "friend.example.org"},
         {}},
        {"a code with a mistake, a port 0, a number, an empty text",
         "[online]\nrecent = [\n  \"30AG-085Q\",\n  \"10.0.0.1:0\",\n  7,\n  \"\",\n  "
         "\"10.0.0.2\"]",
         {"10.0.0.2"},
         {"settings.toml:3: online.recent[0] must be a join code or an address",
          "toml:4: online.recent[1]",
          "toml:5: online.recent[2] must be a join code or an address (a game found on the "
          "network: its name, then the address in brackets), not 7; it is left out",
          "toml:6: online.recent[3]"}},
        {"a found game's bad address, control characters, spaces around, too long",
         "[online]\nrecent = [\"kitchen (nowhere:99999)\", \"10.0.0.1\\u001b\", \" 10.0.0.3\", \"" +
             tooLong + ".example.org\", \"10.0.0.4\"]",
         {"10.0.0.4"},
         {"recent[0]", "recent[1] must be a join code or an address", "recent[2]", "recent[3]"}},
        {"the same game twice, coded and typed: the first kept",
         "[online]\nrecent = [\"30AG-085P\", \"192.168.1.5:41414\", \"192.168.1.5:5000\"]",
         {"30AG-085P", "192.168.1.5:5000"},
         {"online.recent[1] reaches the same game as one before it; it is left out"}},
        {"more than five",
         "[online]\nrecent = [\"10.0.0.1\", \"10.0.0.2\", \"10.0.0.3\", \"10.0.0.4\", "
         "\"10.0.0.5\", "
         "\"10.0.0.6\", \"10.0.0.7\"]",
         {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5"},
         {"online.recent[5]: only the first 5 games are kept"}},
        {"not a list",
         "[online]\nrecent = \"10.0.0.1\"",
         {},
         {"online.recent must be a list of join codes or addresses, not \"10.0.0.1\"; the "
          "default is kept"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded loaded = parseSettings(c.text, "settings.toml");
        // parsed must hold: a bad list entry is a problem with a value, not with the TOML.
        ASSERT_TRUE(loaded.parsed);
        EXPECT_EQ(loaded.settings.recentGames, c.kept);
        // ASSERT stops the case on a wrong count, so the loop below reads no message that does not
        // exist.
        ASSERT_EQ(loaded.problems.size(), c.problems.size());
        for (std::size_t i = 0; i < c.problems.size(); ++i)
            EXPECT_NE(loaded.problems[i].find(c.problems[i]), std::string::npos)
                << loaded.problems[i];
        // What is kept is written as a list and reads back the same, without a problem.
        const std::optional<std::string> saved =
            withValue("[online] # mine\ninput_delay = 3\n", "online", "recent", tomlValue(c.kept));
        ASSERT_TRUE(saved);
        const Loaded again = parseSettings(*saved, "again");
        EXPECT_TRUE(again.problems.empty()) << *saved;
        EXPECT_EQ(again.settings.recentGames, c.kept);
        // input_delay = 3 was already in the table and must survive recent being added beside it,
        // even when the list is empty.
        EXPECT_EQ(again.settings.inputDelay, 3);
    }
}

// withRecentGame returns a new list with the joined game in front, any entry reaching the same
// game removed and at most five kept; text that is no game returns the list unchanged.
TEST(SettingsRecentGames, TheNewestFirstWithoutTwiceTheSameGameAndAtMostFive) {
    using List = std::vector<std::string>;
    List list;
    for (const char* joined :
         {"10.0.0.1", "10.0.0.2", "kitchen (10.0.0.3:41414)", "10.0.0.4", "10.0.0.5"})
        list = withRecentGame(list, joined);
    EXPECT_EQ(list,
              (List{"10.0.0.5", "10.0.0.4", "kitchen (10.0.0.3:41414)", "10.0.0.2", "10.0.0.1"}));
    // The same game again, typed another way: it moves to the front in its new form.
    list = withRecentGame(list, "10.0.0.3");
    // The found game's entry is gone, and the other four keep their order behind the new front.
    EXPECT_EQ(list, (List{"10.0.0.3", "10.0.0.5", "10.0.0.4", "10.0.0.2", "10.0.0.1"}));
    // A sixth game: the oldest goes.
    list = withRecentGame(list, "30AG-085P");
    EXPECT_EQ(list, (List{"30AG-085P", "10.0.0.3", "10.0.0.5", "10.0.0.4", "10.0.0.2"}));
    // The same address on another port is another game.
    list = withRecentGame(list, "10.0.0.3:5000");
    EXPECT_EQ(list.front(), "10.0.0.3:5000");
    // The rest shift one place back behind the new entry.
    EXPECT_EQ(list[1], "30AG-085P");
    // What is no game leaves the list alone.
    EXPECT_EQ(withRecentGame(list, "30AG-085Q"), list);
    EXPECT_EQ(withRecentGame(list, ""), list);

    // A found game's name may itself hold brackets: the last bracketed part is taken as the
    // address, and the name is what comes before it, without the space.
    const std::optional<RecentGame> found = readRecentGame("my (pc) (192.168.1.7:5000)");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (RecentGame{"my (pc)", "192.168.1.7:5000"}));
    EXPECT_EQ(recentGameEntry(*found), "my (pc) (192.168.1.7:5000)");
    // Text with no bracketed address gives an empty name and the text as typed, here in lower case
    // with a space, not rewritten.
    EXPECT_EQ(readRecentGame("30ag 085p"), (RecentGame{"", "30ag 085p"}));
}

// The first text has an unclosed header, the second a key with two equals signs; neither is TOML,
// so no text comes back.
TEST(SettingsEdit, TextThatIsNotTomlIsNotEdited) {
    EXPECT_FALSE(withValue("[window\nscale = 2\n", "window", "scale", "3"));
    EXPECT_FALSE(withValue("scale = = 2\n", "window", "scale", "3"));
}

TEST(SettingsEdit, AValueThatIsNotATableStopsTheEdit) {
    // window = 3 cannot take a scale: nothing is written rather than the player's value lost.
    EXPECT_FALSE(withValue("window = 3\n", "window", "scale", "2"));
}

// Texts, lists of texts and tables within tables (the keys): each edit reads back as written.
TEST(SettingsEdit, TextsListsAndInnerTablesReadBackAsWritten) {
    struct Case {
        const char* name;
        const char* before;
        const char* table;
        const char* key;
        std::string value;
        const char* after; // nullptr: written anew, checked by reading it back
        // Applied to a default Settings to build what the edited text must read back as, so it
        // must also set whatever the before text already holds.
        std::function<void(Settings&)> expect;
    };
    // A plain name; one with a quote, a backslash, a tab and a bell, which must be escaped to make
    // valid TOML; and one whose bytes are not valid UTF-8.
    const Names odd{"Keypad +", "quote \" back\\ tab\t bell\a", "\xC3(\xFF ok"};
    // A key entry is written as a list even where the file held a single name, with the comments
    // kept; tomlValue("") writes an empty string, which reads back as no pad.
    const Case cases[] = {
        {"a list where a name stood", "[keys.player1] # mine\nup = \"T\" # was T\n", "keys.player1",
         "up", tomlValue(Names{"Y"}), "[keys.player1] # mine\nup = [\"Y\"] # was T\n",
         [](Settings& s) { s.keys[0][0] = {"Y"}; }},
        {"a list where a list stood", "[keys.player2]\nbomb = [\"Keypad +\", \"=\"] # two\n",
         "keys.player2", "bomb", tomlValue(Names{"Right Ctrl"}),
         "[keys.player2]\nbomb = [\"Right Ctrl\"] # two\n",
         [](Settings& s) { s.keys[1][4] = {"Right Ctrl"}; }},
        {"under the inner table's header", "# top\n[keys.player2]\nup = \"W\"\n", "keys.player2",
         "left", tomlValue(Names{"A"}), "# top\n[keys.player2]\nleft = [\"A\"]\nup = \"W\"\n",
         [](Settings& s) {
             // up = "W" was already in the before text and must be kept.
             s.keys[1][0] = {"W"};
             s.keys[1][2] = {"A"};
         }},
        {"an inner table beside another", "[keys.player2]\nup = \"W\"\n", "keys.player1", "bomb",
         tomlValue(Names{"Left Ctrl"}),
         "[keys.player2]\nup = \"W\"\n\n[keys.player1]\nbomb = [\"Left Ctrl\"]\n",
         [](Settings& s) {
             // The player-two table stays as it was; player one's is appended after it.
             s.keys[1][0] = {"W"};
             s.keys[0][4] = {"Left Ctrl"};
         }},
        {"an inner table made by dotted keys", "[keys]\nplayer1.up = \"W\" # dotted\n",
         "keys.player1", "up", tomlValue(Names{"E"}), nullptr,
         [](Settings& s) { s.keys[0][0] = {"E"}; }},
        {"names that need escaping", "", "keys.player1", "down", tomlValue(odd), nullptr,
         [&](Settings& s) {
             // The escaped characters come back as they were; each invalid sequence comes back as
             // U+FFFD, so \xC3( reads as U+FFFD then (, and \xFF as U+FFFD.
             s.keys[0][1] = {"Keypad +", "quote \" back\\ tab\t bell\a", "\uFFFD(\uFFFD ok"};
         }},
        {"a pad's name", "[pads]\nplayer1 = \"old\" # fixed\n", "pads", "player1",
         tomlValue("Pad \"X\" \u00e9"), "[pads]\nplayer1 = \"Pad \\\"X\\\" \u00e9\" # fixed\n",
         [](Settings& s) { s.pads[0] = "Pad \"X\" \u00e9"; }},
        {"no pad fixed", "[pads]\nplayer2 = \"old\"\n", "pads", "player2", tomlValue(""),
         "[pads]\nplayer2 = \"\"\n", [](Settings& s) { s.pads[1].clear(); }},
        {"the language", "", "game", "language", tomlValue(Language::english),
         "[game]\nlanguage = \"en\"\n", [](Settings& s) { s.language = Language::english; }},
        {"the fit", "[window]\nfit = \"sharp\"\n", "window", "fit", tomlValue(WindowFit::whole),
         "[window]\nfit = \"whole\"\n", [](Settings& s) { s.fit = WindowFit::whole; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> after = withValue(c.before, c.table, c.key, c.value);
        ASSERT_TRUE(after.has_value());
        if (c.after) {
            EXPECT_EQ(*after, c.after);
        }
        const Loaded got = parseSettings(*after, "after");
        ASSERT_TRUE(got.parsed) << *after;
        // Unlike the first edit test, no case here may leave any problem at all.
        EXPECT_TRUE(got.problems.empty()) << *after;
        Settings expected;
        c.expect(expected);
        EXPECT_EQ(got.settings, expected) << *after;
    }
    // A value in the way of the inner table: nothing is written.
    EXPECT_FALSE(withValue("keys = 3\n", "keys.player1", "up", tomlValue(Names{"Y"})));
}

} // namespace
} // namespace quorvane::settings
