// An online match in the window (`quorvane --host` / `--join`): the keys and pads go to the
// OnlineWindow (online_window.h), which plays the match and draws it; the window's own keys
// work as in a local match. Losing the focus or a pad does not pause: a pause would stop the
// other player too.
#pragma once

#include "app/mode.h"
#include "app/online_window.h"
#include "replay/replay_folder.h"

#include <memory>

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
    // The connection's numbers while Tab is held.
    bool hasOverlay() const override;
    void drawOverlay(Picture& picture, const OverlayArt& art) const override;
    void focusLost() override;
    const LoopDeadline* deadline() override { return &deadline_; }
    int finish() override;

    void padScreenKey(std::uint16_t key) override;
    void padControl(int player, Control control, bool down) override;
    void padUnplugged(int) override {}

  private:
    void update();

    ModeHost& host_;
    ReplayFiles replayFiles_;
    OnlineWindow online_;
    // The match's frames fall due beside the timers.
    LoopDeadline deadline_;
};

} // namespace quorvane::app
