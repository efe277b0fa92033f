// What the host's screen says while it waits for a player: whether someone is joining, what the
// home router did with the game's port (asking, forwarded with the join code and the internet
// address, or why not and what to do), the addresses players on the same network can join,
// and how many watch.
// Drawn over the help picture below the game's title, in the chosen language.
#pragma once

#include "net/port_mapping.h"
#include "presentation/picture.h"
#include "presentation/text_font.h"
#include "text/words.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::app {

struct HostWaiting {
    bool joining = false; // a player's game is shaking hands with this one
    std::uint16_t port = 0;
    // What the router said; nothing: it was not asked (hosting on the loopback address).
    std::optional<net::MappingStatus> router;
    std::vector<std::string> localAddresses; // dotted, this machine's on its networks
    int spectators = 0;                      // games watching this one now
    bool operator==(const HostWaiting&) const = default;
};

struct PanelLine {
    enum class Kind { title, code, text, warning, hint };
    Kind kind;
    std::string text;
    bool operator==(const PanelLine&) const = default;
};

// The join code of an address and port ("30AG-085P"); empty when there is none (not IPv4).
std::string joinCodeOf(const std::string& address, std::uint16_t port);

std::vector<PanelLine> hostPanelLines(const HostWaiting& waiting, const Words& words);

// Lays the lines over the picture from the row under the game's title down.
void drawHostPanel(Picture& picture, const TextFont& font, const std::vector<PanelLine>& lines);

} // namespace quorvane::app
