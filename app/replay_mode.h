// A replay watched (`quorvane --replay FILE`): the playback's screens are shown, stepped one
// tick per tick of the window's timer. The keys steer the watching only: Esc leaves, Space
// pauses and resumes, the right arrow held plays four times as fast, N (or Page Down) skips
// the rest of the round: the playback runs at once to the next round's start (paused, it
// stays paused there). A pad's Back leaves, Start pauses, Right skips. The state (paused, 4x, the
// end) is said in the caption and on the picture, in a band at its foot (the overlay).
#pragma once

#include "app/mode.h"
#include "replay/playback.h"

#include <memory>
#include <string>

namespace quorvane::app {

class ReplayMode final : public Mode {
  public:
    // `playback`: the file `path` names, which loadScript took without a fault.
    ReplayMode(ModeHost& host, const std::string& path, std::unique_ptr<Playback> playback);

    const MatchState& picture() const override { return playback_->sim.screens.st; }
    void key(const KeyInput& input) override;
    void timerFired(TimerId timer) override;
    std::optional<std::string> caption() const override;
    bool hasOverlay() const override;
    void drawOverlay(Picture& picture, const OverlayArt& art) const override;
    // What the overlay's band says, if anything.
    std::optional<Word> state() const;
    const Playback& playback() const { return *playback_; }

    // A pad steers the watching as the keys do: Back (Esc) leaves, Start or A (Enter)
    // pauses and resumes, Right skips the round; its players' controls do nothing here.
    void padScreenKey(std::uint16_t key) override;
    void padControl(int, Control, bool) override {}
    void padUnplugged(int) override {}

  private:
    void setSpeed(bool fast);
    void skipRound();
    void playbackEnded();
    // The picture shown again, with the overlay as it now stands.
    void repaint();

    ModeHost& host_;
    std::string name_; // the file's name without its folder and extension, as shown
    std::unique_ptr<Playback> playback_;
    bool begun_ = false; // the start-up is over: the ticks run unless paused
    bool paused_ = false;
    bool fast_ = false;
};

} // namespace quorvane::app
