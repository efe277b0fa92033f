// A match on this machine: two players on the keys and pads, or one against the computer.
// The mode owns the screens, the recorder that writes every match to the replay folder, the
// opponent choice (Left and Right on the menu's first entry) with the computer player's life,
// and the update check's question, which waits until the player is free.
#pragma once

#include "app/mode.h"
#include "app/update_prompt.h"
#include "controls/computer_source.h"
#include "replay/replay_folder.h"
#include "replay/replay_recorder.h"
#include "rules/random.h"

#include <memory>

namespace quorvane::app {

class LocalMatchMode final : public Mode, private AppRequests {
  public:
    explicit LocalMatchMode(ModeHost& host);

    const MatchState& picture() const override { return screens_.st; }
    void begin() override;
    void started() override;
    void key(const KeyInput& input) override;
    void focusLost() override;
    void timerFired(TimerId timer) override;
    int finish() override;

    void padScreenKey(std::uint16_t key) override;
    void padControl(int player, Control control, bool down) override;
    void padUnplugged(int player) override;

  private:
    // What the screens ask of the program.
    void closeWindow() override { host_.requests().closeWindow(); }
    void prepareSounds() override { host_.requests().prepareSounds(); }
    void checkForUpdate() override { update_.start(); }

    void screenKey(std::uint16_t code);
    int controlledPlayer(int player) const;
    void toggleOpponent();
    void showOpponent();
    void pauseAsWithEscape();

    ModeHost& host_;
    SystemRandom random_; // seeded from the clock: every run deals new arenas
    // Every match is recorded: the screens take their draws and send their requests through
    // the recorder, and the mode hands it their events.
    ReplayFiles replayFiles_;
    ReplayRecorder recorder_;
    Screens screens_{recorder_.ports()};
    // A new computer player for every match while player 2 is the computer's (the menu's
    // choice, settings().computerPlays).
    std::unique_ptr<ComputerSource> computer_;
    UpdatePrompt update_;
};

} // namespace quorvane::app
