#include "app/online_mode.h"

#include "app/result_panel.h"

#include <utility>

namespace quorvane::app {

namespace {

net::Time now() {
    return TimerSchedule::clock::now();
}

} // namespace

OnlineMode::OnlineMode(ModeHost& host, bool hosting, const net::Endpoint& endpoint)
    : host_(host), replayFiles_(replayFolder(), host.err(), host.settings().replaysKeep),
      online_(
          hosting, endpoint, host.settings().inputDelay,
          OnlineWindow::Outputs{host.sound(), host.drawing(), replayFiles_, host.err(),
                                [&host](std::function<void()> work) { host.post(std::move(work)); },
                                [&host] { host.captionChanged(); }, [&host] { host.quit(); },
                                [&host] {
                                    host.painter().showWaiting(false);
                                    host.painter().drawMenuOrHelp();
                                },
                                ownExecutable, host.words().language()}),
      deadline_{[this] { return online_.nextDeadline(); }, [this] { update(); }} {
    replayFiles_.onFailure([&host] { host.notify(host.words()(Word::noticeReplayNotWritten)); });
}

void OnlineMode::begin() {
    host_.painter().showWaiting(true);
}

void OnlineMode::started() {
    online_.start(now());
}

void OnlineMode::update() {
    online_.update(now());
    panelChanged();
}

void OnlineMode::panelChanged() {
    std::vector<std::string> lines = online_.panelLines(host_.words());
    if (lines == panel_)
        return;
    panel_ = std::move(lines);
    host_.overlayChanged();
}

void OnlineMode::drawOverlay(Picture& picture, const OverlayArt& art) const {
    if (!panel_.empty())
        drawResultPanel(picture, art.font, panel_);
}

void OnlineMode::key(const KeyInput& input) {
    // Both key sets steer the local player; Esc, Enter and F10 go to both machines.
    if (input.down && host_.windowKey(input))
        return;
    if (input.control) {
        const int source = OnlineWindow::keySet(input.control->player);
        if (input.down)
            online_.controlDown(source, input.control->control);
        else
            online_.controlUp(source, input.control->control);
    }
    // A held key chooses nothing on the panel after a match (Enter held past the last banner).
    if (input.down && !(input.repeat && online_.betweenMatches()))
        online_.screenKey(input.screenKey, now());
    update();
}

void OnlineMode::timerFired(TimerId timer) {
    // The window's timers only draw the first picture; the match has frames of its own.
    if (timer == TimerId::startup)
        host_.finishStartup();
}

void OnlineMode::padScreenKey(std::uint16_t key) {
    online_.screenKey(key, now());
    update();
}

void OnlineMode::padControl(int player, Control control, bool down) {
    // After a won match the bomb button asks for a rematch.
    if (down && control == Control::bomb)
        online_.padBomb(now());
    // Either pad steers the local player.
    if (down)
        online_.controlDown(OnlineWindow::pad(player), control);
    else
        online_.controlUp(OnlineWindow::pad(player), control);
    update();
}

int OnlineMode::finish() {
    // A farewell owed is given here, a second at most.
    online_.close(now());
    return online_.exitStatus();
}

} // namespace quorvane::app
