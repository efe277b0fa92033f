// The command line of quorvane: --scale N, --computer LEVEL, --replay FILE,
// --host [[ADDRESS:]PORT], --join CODE|HOST[:PORT], --watch CODE|HOST[:PORT], --help, --version
// (and the hidden arguments that turn the executable into a message box of the game's own,
// question_process.h).
#pragma once

#include "generated/version.h"
#include "net/endpoint.h"
#include "settings/settings.h"

#include <optional>
#include <string>
#include <vector>

namespace quorvane::app {

using quorvane::windowCaption;
// The application's name wherever the desktop shows one, without the version: the desktop
// entry's Name and StartupWMClass, the X11 window class.
constexpr const char* applicationName = "Quorvane";
constexpr const char* versionText = "quorvane " QUORVANE_VERSION;

constexpr int minScale = 1;
constexpr int maxScale = 8;

struct Options {
    enum class Action { play, help, version, error, askYesNo, tell };
    Action action = Action::play;
    // The window's scale asked for; nothing: the settings' or the largest that fits.
    std::optional<int> scale;
    // Player 2 for the computer at that level (on), or for the keys (off); nothing: as the
    // settings say.
    std::optional<settings::ComputerLevel> computer;
    bool computerOff = false;
    std::string replay; // a replay to watch in place of a game, when not empty
    // Online play in place of the local game: wait for a player on `endpoint` (host), join
    // the game there (join), or watch its matches (watch).
    enum class Online { none, host, join, watch };
    Online online = Online::none;
    net::Endpoint endpoint;
    std::string error; // what was wrong, when action is error
};

// Parses the arguments after the program's name.
Options parseOptions(const std::vector<std::string>& args);

// The text of --help; program is the name the program was started by.
std::string usageText(const std::string& program);

} // namespace quorvane::app
