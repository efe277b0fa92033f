// Watching a friend's online match in the window (`quorvane --watch`, or the online screen):
// the WatchWindow (watch_window.h) calls the host and plays its match a few seconds behind.
// No player's key or pad does anything; Esc leaves, Tab held shows the numbers, the window's
// own keys (fullscreen, the mute) work as everywhere. While it waits for the host's match the
// help picture carries a band that says so.
#pragma once

#include "app/mode.h"
#include "app/watch_window.h"
#include "replay/replay_folder.h"

namespace quorvane::app {

class WatchMode final : public Mode {
  public:
    WatchMode(ModeHost& host, const net::Endpoint& endpoint);

    const MatchState& picture() const override { return watch_.picture(); }
    void started() override;
    void key(const KeyInput& input) override;
    void timerFired(TimerId timer) override;
    std::optional<std::string> caption() const override { return watch_.caption(); }
    void focusLost() override;
    const LoopDeadline* deadline() override { return &deadline_; }
    int finish() override;
    // Over the picture: the waiting band, and the numbers while Tab is held.
    bool hasOverlay() const override;
    void drawOverlay(Picture& picture, const OverlayArt& art) const override;

    void padScreenKey(std::uint16_t key) override;
    void padControl(int, Control, bool) override {}
    void padUnplugged(int) override {}

    WatchWindow& window() { return watch_; }

  private:
    void update();

    ModeHost& host_;
    ReplayFiles replayFiles_;
    WatchWindow watch_;
    LoopDeadline deadline_;
    bool wasWaiting_ = true;
};

} // namespace quorvane::app
