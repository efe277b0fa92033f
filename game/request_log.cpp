/*
 * Sits between the screens and the real ports. Each request is noted in the public fields the
 * state dump prints, then passed on to the port set for its kind, if any.
 */
#include "game/request_log.h"

namespace quorvane {

void RequestLog::call(std::string name) {
    // Only the two lists depend on logging; the timer states, closed and the forwarding never do.
    if (logging)
        calls.push_back(std::move(name));
}

void RequestLog::playCue(Cue cue) {
    if (logging)
        cues.push_back(static_cast<int>(cue));
    if (sound)
        sound->playCue(cue);
}

void RequestLog::switchTimer(TimerId timer, bool on) {
    // The start-up timer is forwarded but not recorded, so on() reports it as off.
    if (timer == TimerId::gameTick)
        gameTickOn = on;
    else if (timer == TimerId::roundClock)
        roundClockOn = on;
    if (timers)
        timers->switchTimer(timer, on);
}

void RequestLog::drawHeader() {
    call("drawHeader");
    if (drawing)
        drawing->drawHeader();
}

void RequestLog::composeFrame() {
    // Every tick draws a frame: the dump leaves it out.
    if (drawing)
        drawing->composeFrame();
}

void RequestLog::drawRoundBanner(Banner banner) {
    // Banner value 2 is logged as banner2.
    call("banner" + std::to_string(static_cast<int>(banner)));
    if (drawing)
        drawing->drawRoundBanner(banner);
}

void RequestLog::drawMenuOrHelp() {
    call("Menuha");
    if (drawing)
        drawing->drawMenuOrHelp();
}

void RequestLog::drawPauseBand() {
    call("drawPauseBand");
    if (drawing)
        drawing->drawPauseBand();
}

void RequestLog::closeWindow() {
    call("close");
    closed = true;
    if (app)
        app->closeWindow();
}

// Forwarded only, so neither this request nor the update check shows in the dump.
void RequestLog::prepareSounds() {
    if (app)
        app->prepareSounds();
}

void RequestLog::checkForUpdate() {
    if (app)
        app->checkForUpdate();
}

bool RequestLog::on(TimerId timer) const {
    switch (timer) {
    case TimerId::gameTick:
        return gameTickOn;
    case TimerId::roundClock:
        return roundClockOn;
    case TimerId::startup:
        return false;
    }
    return false;
}

} // namespace quorvane
