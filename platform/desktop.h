// The browser: a web address handed to the desktop's opener.
#pragma once

#include <string>

namespace quorvane::app {

// Hands the address to the browser through the desktop's opener, xdg-open, found along PATH
// and started detached with nothing of the game's open in it (child_process.h). Only a web
// address (update::isWebLink) is handed on, so a page can never make the game open a local
// file or another kind of address. False when the address is refused or the opener could not
// be started.
bool openInBrowser(const std::string& url);

} // namespace quorvane::app
