// The one recording stand-in for everything the rules and the screens ask of the program:
// sound cues, timer switches, drawing requests and the program's own requests. Tests read
// what was asked, in order; a timer schedule can be attached so switches take effect.
#pragma once

#include "game/screens.h"

#include <functional>
#include <string>
#include <vector>

namespace quorvane::test {

// The name a recorded call uses for a timer.
const char* timerName(TimerId timer);

class RecordingPorts final : public SoundCues,
                             public TimerSwitches,
                             public ScreenDrawing,
                             public AppRequests {
  public:
    void playCue(Cue cue) override { cues.push_back(static_cast<int>(cue)); }
    void switchTimer(TimerId timer, bool on) override;
    void drawHeader() override { calls.emplace_back("drawHeader"); }
    void composeFrame() override;
    void drawRoundBanner(Banner banner) override;
    void drawMenuOrHelp() override { calls.emplace_back("drawMenuOrHelp"); }
    void drawPauseBand() override { calls.emplace_back("drawPauseBand"); }
    void closeWindow() override { calls.emplace_back("close"); }
    void prepareSounds() override { calls.emplace_back("prepareSounds"); }
    void checkForUpdate() override { calls.emplace_back("checkForUpdate"); }

    // Takes the calls recorded so far, leaving none.
    std::vector<std::string> take();
    bool on(TimerId timer) const { return timersOn[static_cast<int>(timer)]; }

    std::vector<int> cues;          // 1 burst, 2 pickup, 3 death
    std::vector<std::string> calls; // every other request, in order
    int frames = 0;                 // composeFrame requests
    bool recordFrames = false;      // also list composeFrame in `calls`
    bool timersOn[3] = {};          // each timer's switch
    // Called on every switch, when set (a timer schedule, say).
    std::function<void(TimerId, bool)> onSwitch;
};

} // namespace quorvane::test
