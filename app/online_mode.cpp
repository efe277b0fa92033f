#include "app/online_mode.h"

#include "app/notices.h"
#include "settings/settings.h"

#include <utility>

static_assert(quorvane::settings::autoInputDelay == quorvane::net::autoInputDelay);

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
}

void OnlineMode::key(const KeyInput& input) {
    // Both key sets steer the local player; Esc, Enter and F10 go to both machines.
    if (input.down && host_.windowKey(input))
        return;
    if (input.key == SDL_SCANCODE_TAB && !input.repeat) {
        online_.showQuality(input.down);
        if (host_.painter().present)
            host_.painter().present();
    }
    if (input.control) {
        const int source = OnlineWindow::keySet(input.control->player);
        if (input.down)
            online_.controlDown(source, input.control->control);
        else
            online_.controlUp(source, input.control->control);
    }
    if (input.down)
        online_.screenKey(input.screenKey, now());
    update();
}

bool OnlineMode::hasOverlay() const {
    return online_.qualityDetails(host_.words()).has_value();
}

void OnlineMode::drawOverlay(Picture& picture, const OverlayArt& art) const {
    if (const std::optional<std::string> details = online_.qualityDetails(art.words))
        drawNotice(picture, art.font, *details);
}

void OnlineMode::focusLost() {
    // Tab's release goes to another window.
    online_.showQuality(false);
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
