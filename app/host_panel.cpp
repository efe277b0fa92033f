/*
 * Builds the text of the host's waiting panel and draws it. hostPanelLines turns a HostWaiting
 * into PanelLines tagged by kind: the title, the router's outcome (asking, the join code and
 * internet address, or the reason and advice), the local addresses, the spectator count, and the
 * cancel hint last. drawHostPanel paints the area under the title, then centres each line, wrapped
 * to the picture's width less the margins and coloured by its kind.
 */
#include "app/host_panel.h"

#include "app/help_page.h"
#include "app/page_style.h"
#include "net/join_code.h"

#include <algorithm>

namespace quorvane::app {

namespace {

constexpr Rgb warning{255, 150, 120};
constexpr int panelTop = 100; // under the game's title
constexpr int margin = 12;

std::string protocolName(net::MappingProtocol protocol) {
    return protocol == net::MappingProtocol::upnp ? "UPnP" : "NAT-PMP";
}

} // namespace

// Gives an empty string when makeJoinCode yields nothing, so callers test empty() to leave the
// code out.
std::string joinCodeOf(const std::string& address, std::uint16_t port) {
    return net::makeJoinCode(net::Endpoint{address, port}).value_or(std::string());
}

std::vector<PanelLine> hostPanelLines(const HostWaiting& waiting, const Words& words) {
    using Kind = PanelLine::Kind;
    const std::string port = std::to_string(waiting.port);
    std::vector<PanelLine> lines;
    lines.push_back({Kind::title, words(waiting.joining ? Word::hostJoining : Word::hostWaiting)});
    if (waiting.router) {
        const net::MappingStatus& router = *waiting.router;
        switch (router.phase) {
        case net::MappingPhase::opening:
            lines.push_back({Kind::text, words(Word::hostRouterOpening, {port})});
            break;
        case net::MappingPhase::open: {
            const std::string code = joinCodeOf(router.publicAddress, router.publicPort);
            if (!code.empty())
                lines.push_back({Kind::code, words(Word::hostJoinCode, {code})});
            lines.push_back(
                {Kind::text, words(Word::hostInternetAddress,
                                   {router.publicAddress + ":" + std::to_string(router.publicPort),
                                    protocolName(router.protocol)})});
            break;
        }
        case net::MappingPhase::failed:
        case net::MappingPhase::closed: {
            // Any failure other than refused or no public address is shown as no answer.
            const Word why = router.failure == net::MappingFailure::routerRefused
                                 ? Word::hostRouterRefused
                             : router.failure == net::MappingFailure::noPublicAddress
                                 ? Word::hostRouterNoPublicAddress
                                 : Word::hostRouterNoAnswer;
            lines.push_back({Kind::warning, words(why)});
            lines.push_back({Kind::warning, words(Word::hostRouterAdvice, {port})});
            // Introduces the local addresses here, after the advice; the check further down sees
            // it and adds no second heading.
            if (!waiting.localAddresses.empty())
                lines.push_back({Kind::text, words(Word::hostLocalJoin)});
            break;
        }
        }
    }
    if (!waiting.localAddresses.empty()) {
        // The title is always pushed first, so back() has a line to read.
        if (lines.back().text != words(Word::hostLocalJoin))
            lines.push_back({Kind::text, words(Word::hostLocalAddresses)});
        for (const std::string& address : waiting.localAddresses) {
            const std::string code = joinCodeOf(address, waiting.port);
            std::string line = address;
            // The default port is left out, so a host on it shows just the dotted address and the
            // code.
            if (waiting.port != net::defaultPort)
                line += ":" + port;
            if (!code.empty())
                line += "   " + code;
            lines.push_back({Kind::text, line});
        }
    }
    if (waiting.spectators > 0)
        lines.push_back(
            {Kind::text, words(Word::hostSpectators, {std::to_string(waiting.spectators)})});
    lines.push_back({Kind::hint, words(Word::hostCancel)});
    return lines;
}

void drawHostPanel(Picture& picture, const TextFont& font, const std::vector<PanelLine>& lines) {
    fillRectangle(picture, 0, panelTop, picture.width(), picture.height(), pageNavy);
    // Wrapping width: a 640-pixel picture gives 640 - 24 = 616.
    const int width = picture.width() - 2 * margin;
    int y = panelTop + 4;
    for (const PanelLine& line : lines) {
        const bool strong =
            line.kind == PanelLine::Kind::title || line.kind == PanelLine::Kind::code;
        const Face face = strong ? Face::bold : Face::regular;
        const Rgb colour = strong                                  ? pageGold
                           : line.kind == PanelLine::Kind::warning ? warning
                           : line.kind == PanelLine::Kind::hint    ? pageGrey
                                                                   : white;
        if (line.kind == PanelLine::Kind::hint) // at the foot
            y = std::max(y, picture.height() - font.lineHeight() - 6);
        for (const std::string& row : wrapText(font, line.text, width)) {
            // Centred: a 200-pixel row on a 640-pixel picture starts at x = 220.
            font.draw(picture, (picture.width() - font.width(row, face)) / 2, y, row, colour, face);
            y += font.lineHeight();
        }
        // Title and code lines get 4 extra pixels of space below.
        if (strong)
            y += 4;
    }
}

} // namespace quorvane::app
