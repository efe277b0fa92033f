// What the state dump shows of the requests the screens and the rules send out: the switches
// of the tick and the round clock, the sound cues and the drawing calls since the last dump,
// and whether the window was closed. The simulator keeps it in place of a window; the replay
// recorder keeps it in front of the real window, so that both can print the same dump.
// Every request is passed on to the ports set below, when set.
#pragma once

#include "game/screens.h"

#include <string>
#include <vector>

namespace quorvane {

class RequestLog : public SoundCues,
                   public TimerSwitches,
                   public ScreenDrawing,
                   public AppRequests {
  public:
    void playCue(Cue cue) override;
    void switchTimer(TimerId timer, bool on) override;
    void drawHeader() override;
    void composeFrame() override;
    void drawRoundBanner(Banner banner) override;
    void drawMenuOrHelp() override;
    void drawPauseBand() override;
    void closeWindow() override;
    void prepareSounds() override;
    void checkForUpdate() override;

    // Whether a timer is switched on (the start-up timer is never logged: it is off).
    bool on(TimerId timer) const;

    bool gameTickOn = false;
    bool roundClockOn = false;
    bool closed = false;
    // Cues and calls are kept while this is set.
    bool logging = true;
    std::vector<int> cues;          // 1 burst, 2 pickup, 3 death
    std::vector<std::string> calls; // drawHeader, bannerN, Menuha, drawPauseBand, close

    // Where each kind of request goes on to; none by default.
    SoundCues* sound = nullptr;
    TimerSwitches* timers = nullptr;
    ScreenDrawing* drawing = nullptr;
    AppRequests* app = nullptr;

  private:
    void call(std::string name);
};

} // namespace quorvane
