// The output that goes nowhere: every sound cue, timer switch, drawing request and request
// of the program is taken and dropped. For whatever plays a match that nobody sees or hears:
// the arena's rounds, the online replay's screens, the tools, benchmarks and tests. A class
// that keeps one kind of request derives from it and overrides that one.
#pragma once

#include "game/screens.h"

namespace quorvane {

class NoOutput : public SoundCues, public TimerSwitches, public ScreenDrawing, public AppRequests {
  public:
    void playCue(Cue) override {}
    void switchTimer(TimerId, bool) override {}
    void drawHeader() override {}
    void composeFrame() override {}
    void drawRoundBanner(Banner) override {}
    void drawMenuOrHelp() override {}
    void drawPauseBand() override {}
    void closeWindow() override {}
};

} // namespace quorvane
