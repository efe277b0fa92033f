// An online match in the window (`quorvane --host` / `--join`, or the menu's online screen):
// the keys and pads go to the OnlineWindow (online_window.h), which plays the match and draws
// it; the window's own keys work as in a local match. After a won match its panel (the
// rematch, the series) lies over the picture as the local match's result panel does. Losing
// the focus or a pad does not pause: a pause would stop the other player too.
//
// A host on every interface (or on an address of its networks) also asks the home router to
// forward its port (net/port_mapping.h) for as long as the mode lives, and answers the games
// on its networks that look for one (net/discovery.h) until a player comes; while it waits
// its screen says what the router did, the join code and the addresses to join
// (host_panel.h), and standard error gets the join code once. A host on the loopback address
// does neither.
#pragma once

#include "app/host_panel.h"
#include "app/mode.h"
#include "app/online_window.h"
#include "net/discovery.h"
#include "net/port_mapping.h"
#include "replay/replay_folder.h"

#include <memory>
#include <string>
#include <vector>

namespace quorvane::app {

class OnlineMode final : public Mode {
  public:
    // `host`: wait for a player on `endpoint`; else join the game there.
    // `recentEntry`: joining, the game as the recent ones remember it once the match begins
    // (settings::RecentGame); empty: not remembered.
    OnlineMode(ModeHost& host, bool hosting, const net::Endpoint& endpoint,
               std::string recentEntry = {});

    const MatchState& picture() const override { return online_.picture(); }
    void begin() override;
    void started() override;
    void key(const KeyInput& input) override;
    void timerFired(TimerId timer) override;
    std::optional<std::string> caption() const override { return online_.caption(); }
    void focusLost() override;
    const LoopDeadline* deadline() override { return &deadline_; }
    int finish() override;
    // Over the picture: the host's panel while it waits, the panel after a won match, and the
    // connection's numbers while Tab is held.
    bool hasOverlay() const override;
    void drawOverlay(Picture& picture, const OverlayArt& art) const override;

    void padScreenKey(std::uint16_t key) override;
    void padControl(int player, Control control, bool down) override;
    void padUnplugged(int) override {}

  private:
    void update();
    // While it waits for a player: the router's news, the discovery's requests.
    bool waitingForPlayer() const;
    void watchTheWait(net::Time now);
    // The panel after a won match, shown again when its words change.
    void panelChanged();
    // The joiner's match has begun: the game joined goes among the recent ones.
    void rememberJoined();

    ModeHost& host_;
    ReplayFiles replayFiles_;
    OnlineWindow online_;
    // The match's frames fall due beside the timers (and the wait's news, while it waits).
    LoopDeadline deadline_;
    bool hosting_;
    std::uint16_t port_;
    bool openToTheWorld_; // not on the loopback address: the router and the network are asked
    std::unique_ptr<net::PortMapper> router_;
    std::unique_ptr<net::DiscoveryResponder> discovery_;
    HostWaiting waiting_;
    bool codeTold_ = false;
    net::Time nextLook_{};
    std::vector<std::string> panel_;
    std::string recentEntry_;
};

} // namespace quorvane::app
