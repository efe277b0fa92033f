// An online match in the window (`quorvane --host` / `--join`): the keys and pads go to the
// OnlineWindow (online_window.h), which plays the match and draws it; the window's own keys
// work as in a local match. After a won match its panel (the rematch, the series) lies over the
// picture as the local match's result panel does. Losing the focus or a pad does not pause: a pause
// would stop the other player too.
#pragma once

#include "app/mode.h"
#include "app/online_window.h"
#include "replay/replay_folder.h"

#include <memory>
#include <string>
#include <vector>

namespace quorvane::app {

class OnlineMode final : public Mode {
  public:
    // `host`: wait for a player on `endpoint`; else join the game there.
    OnlineMode(ModeHost& host, bool hosting, const net::Endpoint& endpoint);

    const MatchState& picture() const override { return online_.picture(); }
    void begin() override;
    void started() override;
    void key(const KeyInput& input) override;
    void timerFired(TimerId timer) override;
    std::optional<std::string> caption() const override { return online_.caption(); }
    const LoopDeadline* deadline() override { return &deadline_; }
    int finish() override;

    void padScreenKey(std::uint16_t key) override;
    void padControl(int player, Control control, bool down) override;
    void padUnplugged(int) override {}
    bool hasOverlay() const override { return !panel_.empty(); }
    void drawOverlay(Picture& picture, const OverlayArt& art) const override;

  private:
    void update();
    // The panel after a won match, shown again when its words change.
    void panelChanged();

    ModeHost& host_;
    ReplayFiles replayFiles_;
    OnlineWindow online_;
    // The match's frames fall due beside the timers.
    LoopDeadline deadline_;
    std::vector<std::string> panel_;
};

} // namespace quorvane::app
