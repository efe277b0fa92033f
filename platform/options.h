// The command line of quorvane: --scale N, --replay FILE, --help, --version (and the hidden
// arguments that turn the executable into a message box of the game's own, question_process.h).
#pragma once

#include "version.h"

#include <string>
#include <vector>

namespace quorvane::app {

using quorvane::windowCaption;
// The application's name wherever the desktop shows one: the caption with a full stop.
constexpr const char* applicationName = "Quorvane " QUORVANE_VERSION ".";
constexpr const char* versionText = "quorvane " QUORVANE_VERSION;

constexpr int minScale = 1;
constexpr int maxScale = 8;

struct Options {
    enum class Action { play, help, version, error, askYesNo, tell };
    Action action = Action::play;
    int scale = 1;
    std::string replay; // a replay to watch in place of a game, when not empty
    std::string error;  // what was wrong, when action is error
};

// Parses the arguments after the program's name.
Options parseOptions(const std::vector<std::string>& args);

// The text of --help; program is the name the program was started by.
std::string usageText(const std::string& program);

} // namespace quorvane::app
