// The player's settings: what the settings file may hold, read and checked, and the one-value
// edits the game makes to it (the window's scale, fullscreen, the mute). Free of the platform:
// the key names stay text here, the platform resolves them.
//
// The file is TOML:
//
//   [game]    language = "ru" or "en" (left out: the locale's)
//   [window]  scale = 1..8, fullscreen = true/false, fit = "sharp" or "whole" (how the
//             picture fills a fullscreen or maximised window)
//   [sound]   volume = 0..100, mute = true/false
//   [update]  check = true/false
//   [keys.player1], [keys.player2]   up, down, left, right, bomb = "key name" or a list of them
//   [pads]    player1, player2 = the name or GUID of the pad fixed to that player
//   [replays] keep = 0.. (replays kept)
//   [computer] level = "easy", "normal" or "hard", player2 = true/false (the computer plays
//              player 2: the menu's choice)
//   [online]  input_delay = 0..8 (ticks) or "auto" (chosen from the measured round trip),
//             recent = the games last joined, newest first (see RecentGame)
//
// A value of the wrong type or out of range is reported and its default kept; an entry the
// game does not know is reported and ignored; the rest of the file still counts. A file that
// is not TOML at all counts as empty (every default) and is reported by its line.
#pragma once

#include "text/language.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::settings {

constexpr int minScale = 1;
constexpr int maxScale = 8;
constexpr int maxVolume = 100;
constexpr int maxInputDelay = 8;
// input_delay = "auto".
constexpr int autoInputDelay = -1;

// A player's controls, in the order the settings name them.
constexpr std::array<std::string_view, 5> controlNames{"up", "down", "left", "right", "bomb"};
constexpr int controlCount = static_cast<int>(controlNames.size());

// How the picture fills a screen larger than its whole-number enlargement: "sharp" (the
// next whole number, shrunk smoothly to fill) or "whole" (the largest whole number, in a
// black frame).
enum class WindowFit { sharp, whole };

enum class ComputerLevel { easy, normal, hard };
// "easy", "normal" or "hard", as the settings and the command line write a level.
std::string_view computerLevelName(ComputerLevel level);
std::optional<ComputerLevel> computerLevelNamed(std::string_view name);
// "sharp" or "whole", as the settings write a fit.
std::string_view windowFitName(WindowFit fit);
std::optional<WindowFit> windowFitNamed(std::string_view name);

// The games last joined, as the online screen offers them again: each as the player typed it
// (a join code or an address, "30AG-085P", "192.168.1.20:41414") or, for a game found on the
// network, its host's name with its address in brackets ("kitchen (192.168.1.7:41414)").
// At most maxRecentGames, newest first, no two reaching the same game; an entry longer than
// maxRecentGameText, whose address is not one a joiner can take (a code with a mistake, a
// port 0...) or whose name has control characters is reported and left out.
constexpr std::size_t maxRecentGames = 5;
constexpr std::size_t maxRecentGameText = 300;
struct RecentGame {
    std::string name;   // empty: the entry is the text typed
    std::string target; // the code or the address
    bool operator==(const RecentGame&) const = default;
};
// An entry read; nothing when it is not a valid one.
std::optional<RecentGame> readRecentGame(std::string_view entry);
// The entry's text: the target alone, or "NAME (TARGET)".
std::string recentGameEntry(const RecentGame& game);
// The list with `entry` put first: any other entry that reaches the same game (the same
// address and port, typed or coded) goes, and the oldest beyond maxRecentGames. An entry that
// is not valid leaves the list as it was.
std::vector<std::string> withRecentGame(std::vector<std::string> list, const std::string& entry);

struct Settings {
    // The language of every word on screen; nothing: the locale's (languageOfLocale).
    std::optional<Language> language;
    // The window's scale; nothing: the largest that fits the display.
    std::optional<int> scale;
    bool fullscreen = false;
    WindowFit fit = WindowFit::sharp;
    int volume = maxVolume; // percent of the cues' own loudness
    bool mute = false;
    bool updateCheck = true;
    // The keys named for each player's controls (player 1 first, controls in the order of
    // controlNames); an empty list keeps that control's default keys.
    std::array<std::array<std::vector<std::string>, controlCount>, 2> keys{};
    // The pad fixed to each player, by name or GUID; empty: pads go to the players in the
    // order they connect.
    std::array<std::string, 2> pads{};
    int replaysKeep = 50;
    ComputerLevel computerLevel = ComputerLevel::normal;
    bool computerPlays = false;           // player 2 is the computer's, as last chosen on the menu
    int inputDelay = autoInputDelay;      // ticks for online play, or autoInputDelay
    std::vector<std::string> recentGames; // valid entries (readRecentGame), newest first

    bool operator==(const Settings&) const = default;
};

struct Loaded {
    Settings settings;
    // One line each, for standard error, in the order of the file's lines; each starts
    // with the file's name and the line it is about.
    std::vector<std::string> problems;
    // False when the text is not TOML: every setting has its default, and the file must not
    // be written over.
    bool parsed = true;
    // The file is there but could not be read at all (it is not a regular file, too large,
    // unreadable): every setting has its default.
    bool unread = false;
    // The line the first problem is about (0: none, or not about a line).
    std::uint32_t firstProblemLine = 0;
};

// Reads the settings from the text of a settings file; name is the file's name for the
// messages.
Loaded parseSettings(std::string_view text, std::string_view name);

// A value the game writes, as TOML text.
std::string tomlValue(int value);
std::string tomlValue(bool value);
std::string tomlValue(ComputerLevel level);
std::string tomlValue(WindowFit fit);
std::string tomlValue(Language language);
// The input delay: its ticks, or "auto" for autoInputDelay.
std::string inputDelayValue(int ticks);
// Any text as a TOML string in quotes: quotes, backslashes and control characters escaped, a
// byte that is not part of well-formed UTF-8 written as U+FFFD (TOML text is UTF-8).
std::string tomlValue(std::string_view text);
std::string tomlValue(const char* text); // text, never a true or false
// A list of texts, as the key names of one control are written: ["Y", "Keypad +"].
std::string tomlValue(const std::vector<std::string>& texts);

// The text of a settings file with one value set (table.key = value), everything else as it
// was: comments, order and spacing are kept where the value or its table already stand; a
// missing table is added at the end. The table may be one within another, named with dots
// ("keys.player1"). Nothing when the text is not TOML, or a value that is not a table stands
// where the table should.
std::optional<std::string> withValue(std::string_view text, std::string_view table,
                                     std::string_view key, std::string_view value);

} // namespace quorvane::settings
