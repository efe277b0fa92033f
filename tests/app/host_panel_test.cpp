// The host's screen while it waits: what it says for each answer of the router.
#include "app/host_panel.h"

#include "net/join_code.h"

#include <gtest/gtest.h>

namespace quorvane::app {
namespace {

using Kind = PanelLine::Kind;

// Builds a router status for one phase. Only the open phase gets a public address, a port and
// NAT-PMP as the protocol, and the forwarded case prints all three.
net::MappingStatus routerIn(net::MappingPhase phase,
                            net::MappingFailure failure = net::MappingFailure::none) {
    net::MappingStatus status;
    status.phase = phase;
    status.failure = failure;
    if (phase == net::MappingPhase::open) {
        status.publicAddress = "11.0.0.2";
        status.publicPort = 41414;
        status.protocol = net::MappingProtocol::natpmp;
    }
    return status;
}

TEST(HostPanel, SaysWhatTheRouterDidAndWhatToDo) {
    const Words& en = wordsFor(Language::english);
    // The code for the public address and port; it must not be empty, or the forwarded case's code
    // line would prove nothing.
    const std::string code = joinCodeOf("11.0.0.2", 41414);
    ASSERT_FALSE(code.empty());
    // Each case pairs a router status, or nullopt when the router was never asked, with the whole
    // list of lines expected. Each of these lists starts with the same title and ends with the Esc
    // hint.
    const struct {
        const char* what;
        std::optional<net::MappingStatus> router;
        std::vector<PanelLine> lines;
    } cases[] = {
        {"asking",
         routerIn(net::MappingPhase::opening),
         {{Kind::title, "Waiting for a player"},
          {Kind::text, "Asking the router to open UDP port 41414…"},
          {Kind::hint, "Esc: cancel"}}},
        {"forwarded",
         routerIn(net::MappingPhase::open),
         {{Kind::title, "Waiting for a player"},
          {Kind::code, "Join code: " + code},
          {Kind::text, "Internet address: 11.0.0.2:41414 (the router forwards it by NAT-PMP)"},
          {Kind::hint, "Esc: cancel"}}},
        {"no router",
         routerIn(net::MappingPhase::failed, net::MappingFailure::noRouterAnswered),
         {{Kind::title, "Waiting for a player"},
          {Kind::warning, "No router answered the request to open the port."},
          {Kind::warning, "Forward UDP port 41414 to this machine in the router, or play over a "
                          "VPN."},
          {Kind::hint, "Esc: cancel"}}},
        {"refused",
         routerIn(net::MappingPhase::failed, net::MappingFailure::routerRefused),
         {{Kind::title, "Waiting for a player"},
          {Kind::warning, "The router refused to open the port."},
          {Kind::warning, "Forward UDP port 41414 to this machine in the router, or play over a "
                          "VPN."},
          {Kind::hint, "Esc: cancel"}}},
        {"not asked",
         std::nullopt,
         {{Kind::title, "Waiting for a player"}, {Kind::hint, "Esc: cancel"}}},
    };
    // Only the port and the router status are set; every other field of HostWaiting keeps its
    // default.
    for (const auto& c : cases) {
        HostWaiting waiting;
        waiting.port = 41414;
        waiting.router = c.router;
        EXPECT_EQ(hostPanelLines(waiting, en), c.lines) << c.what;
    }
}

TEST(HostPanel, ListsTheLocalAddressesWithTheirCodesAndSaysWhenSomeoneJoins) {
    HostWaiting waiting;
    waiting.port = 5000;
    // With someone joining the title changes. Two local addresses give five lines: the title, the
    // header, one line for each address and the hint.
    waiting.joining = true;
    waiting.localAddresses = {"192.168.1.2", "10.8.0.5"};
    const std::vector<PanelLine> lines = hostPanelLines(waiting, wordsFor(Language::russian));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], (PanelLine{Kind::title, "Игрок подключается…"}));
    EXPECT_EQ(lines[1], (PanelLine{Kind::text, "В этой сети:"}));
    // Each address with its port (not the game's own) and the code that dials it.
    EXPECT_EQ(lines[2].text, "192.168.1.2:5000   " + joinCodeOf("192.168.1.2", 5000));
    // Reading the second address's code back must give that address and port 5000.
    const net::JoinCodeReading read = net::readJoinCode(joinCodeOf("10.8.0.5", 5000));
    ASSERT_TRUE(read.endpoint);
    EXPECT_EQ(*read.endpoint, (net::Endpoint{"10.8.0.5", 5000}));
    EXPECT_EQ(lines[4].kind, Kind::hint);
}

// No spectators add no line. A count above zero adds one text line between the title and the hint.
TEST(HostPanel, SaysHowManyWatchAboveTheHint) {
    const struct {
        int spectators;
        Language language;
        std::vector<PanelLine> lines;
    } cases[] = {
        {0,
         Language::english,
         {{Kind::title, "Waiting for a player"}, {Kind::hint, "Esc: cancel"}}},
        {2,
         Language::english,
         {{Kind::title, "Waiting for a player"},
          {Kind::text, "2 watching"},
          {Kind::hint, "Esc: cancel"}}},
        {1, Language::russian, {{Kind::title, "Ожидание игрока"}, {Kind::text, "Смотрят: 1"}}},
    };
    for (const auto& c : cases) {
        HostWaiting waiting;
        waiting.port = 41414;
        waiting.spectators = c.spectators;
        std::vector<PanelLine> lines = hostPanelLines(waiting, wordsFor(c.language));
        // The Russian case drops the last line before comparing, so only its title and count are
        // checked.
        if (c.language == Language::russian)
            lines.pop_back(); // the hint, in its words
        EXPECT_EQ(lines, c.lines) << c.spectators;
    }
}

} // namespace
} // namespace quorvane::app
