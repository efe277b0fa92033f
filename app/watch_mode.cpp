/*
 * Adapts a WatchWindow to the Mode interface that the host drives. The constructor wires the
 * window's outputs to the host: sound, drawing, posted work, caption changes and quitting. It also
 * gives the window a replay folder and hands the host a LoopDeadline that asks the window for its
 * next deadline and calls update() when that deadline comes. Keys and pad screen keys end in
 * update(), which advances the window and asks the host to redraw the overlay whenever the waiting
 * state flips. started() makes the call to the host; finish() leaves and returns the window's exit
 * status.
 */
#include "app/watch_mode.h"

#include "app/notices.h"
#include "app/options.h"

namespace quorvane::app {

namespace {

// Every time handed to the window comes from TimerSchedule's clock, so it can be compared with the
// deadlines the window returns.
net::Time now() {
    return TimerSchedule::clock::now();
}

} // namespace

// The header declares replayFiles_ before watch_, so the folder exists when watch_ takes it as its
// replay sink; deadline_ is built last and reaches watch_ through this.
WatchMode::WatchMode(ModeHost& host, const net::Endpoint& endpoint)
    : host_(host), replayFiles_(replayFolder(), host.err(), host.settings().replaysKeep),
      watch_(endpoint, WatchWindow::Outputs{
                           host.sound(), host.drawing(), replayFiles_, host.err(),
                           [&host](std::function<void()> work) { host.post(std::move(work)); },
                           [&host] { host.captionChanged(); }, [&host] { host.quit(); },
                           ownExecutable, host.words().language()}),
      deadline_{[this] { return watch_.nextDeadline(); }, [this] { update(); }} {
    // A replay that cannot be written is reported as a notice in the host's words.
    replayFiles_.onFailure([&host] { host.notify(host.words()(Word::noticeReplayNotWritten)); });
}

void WatchMode::started() {
    watch_.start(now());
    host_.overlayChanged();
}

void WatchMode::update() {
    watch_.update(now());
    // The band goes when the match comes (and comes back between matches).
    if (watch_.waiting() != wasWaiting_) {
        wasWaiting_ = watch_.waiting();
        host_.overlayChanged();
    }
}

bool WatchMode::hasOverlay() const {
    return watch_.waiting() || watch_.numbers(host_.words()).has_value();
}

void WatchMode::drawOverlay(Picture& picture, const OverlayArt& art) const {
    if (watch_.waiting())
        drawNotice(picture, art.font, watch_.waitingBand(art.words));
    else if (const std::optional<std::string> numbers = watch_.numbers(art.words))
        drawNotice(picture, art.font, *numbers);
}

void WatchMode::key(const KeyInput& input) {
    // Key presses that the window itself handles go no further.
    if (input.down && host_.windowKey(input))
        return;
    // Both the press and the release of Tab change the numbers; auto-repeats are ignored.
    if (input.key == SDL_SCANCODE_TAB && !input.repeat) {
        watch_.showNumbers(input.down);
        host_.overlayChanged();
    }
    // The players' keys are the players' own: only Esc counts here.
    if (input.down && !input.repeat)
        watch_.screenKey(input.screenKey, now());
    // Updating right after the key lets an Esc leave take effect at once, not at the next
    // deadline.
    update();
}

void WatchMode::focusLost() {
    // A release of Tab made while the window lacks focus never arrives, so the numbers are hidden
    // here.
    watch_.showNumbers(false);
}

void WatchMode::timerFired(TimerId timer) {
    if (timer == TimerId::startup)
        host_.finishStartup();
}

void WatchMode::padScreenKey(std::uint16_t key) {
    watch_.screenKey(key, now());
    update();
}

int WatchMode::finish() {
    watch_.close(now());
    return watch_.exitStatus();
}

} // namespace quorvane::app
