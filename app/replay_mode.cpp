/*
 * Runs a loaded replay from the window's timers and keys. Each gameTick steps the playback once;
 * the startup timer ends the start-up, sets begun_ and enables the ticks unless Space already
 * paused. The flags paused_ and fast_, with the playback's own end, feed state(), which chooses
 * both the caption's suffix and the overlay's band, so every change of them is followed by
 * captionChanged and repaint. Pad presses are turned into the same screen keys and go through
 * key().
 */
#include "app/replay_mode.h"

#include "app/notices.h"

#include <filesystem>
#include <utility>

namespace quorvane::app {

namespace {

// Screen keys read besides the vk ones; padScreenKey maps pad presses onto these.
constexpr std::uint16_t spaceKey = 0x20;
constexpr std::uint16_t nKey = 0x4E;
constexpr std::uint16_t pageDownKey = 0x22;

} // namespace

ReplayMode::ReplayMode(ModeHost& host, const std::string& path, std::unique_ptr<Playback> playback)
    : host_(host), name_(std::filesystem::path(path).stem().string()),
      playback_(std::move(playback)) {
    // Control bytes in the file's name become spaces so the caption shows none of them.
    for (char& c : name_)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    // The replay's requests: its pictures and sounds are the window's; its timers are its
    // own, the window paces it.
    playback_->sim.host.drawing = &host.drawing();
    playback_->sim.host.sound = &host.sound();
}

void ReplayMode::timerFired(TimerId timer) {
    if (timer == TimerId::gameTick) {
        // The next tick of the script, with what comes before it.
        if (!playback_->step())
            playbackEnded();
        return;
    }
    if (timer == TimerId::startup) {
        // Other timers than these two are ignored here.
        host_.finishStartup();
        // The first picture is up: the replay begins, unless Space came first.
        begun_ = true;
        host_.timers().setEnabled(TimerId::gameTick, !paused_);
    }
}

void ReplayMode::playbackEnded() {
    host_.timers().setEnabled(TimerId::gameTick, false);
    host_.captionChanged();
    repaint();
}

void ReplayMode::repaint() {
    // Before the first picture the start-up draws it.
    if (begun_ && host_.painter().present)
        host_.painter().present();
}

std::optional<Word> ReplayMode::state() const {
    // The end outranks the pause, and the pause outranks the speed, so only one word is shown.
    if (playback_->ended())
        return Word::watchEnded;
    if (paused_)
        return Word::watchPaused;
    if (fast_)
        return Word::watchFast;
    return std::nullopt;
}

bool ReplayMode::hasOverlay() const {
    return state().has_value();
}

void ReplayMode::drawOverlay(Picture& picture, const OverlayArt& art) const {
    if (const std::optional<Word> word = state())
        drawNotice(picture, art.font, art.words(*word));
}

void ReplayMode::skipRound() {
    // Before start-up ends or after the end there is nothing to skip; paused_ is left as it is, so
    // a paused replay stays paused at the new round.
    if (!begun_ || playback_->ended())
        return;
    // A false result means the script ran out during the skip.
    if (!playback_->skipRound()) {
        playbackEnded();
        return;
    }
    repaint();
}

std::optional<std::string> ReplayMode::caption() const {
    const Words& words = host_.words();
    std::string text = words(Word::replayCaption, {name_});
    if (playback_->ended())
        text += words[Word::replayEnded];
    else if (paused_)
        text += words[Word::replayPaused];
    else if (fast_)
        text += words[Word::replayFast];
    return text;
}

void ReplayMode::setSpeed(bool fast) {
    // The right arrow's repeated presses arrive as the same value, so returning here keeps the
    // timer from restarting on every repeat.
    if (fast == fast_)
        return;
    fast_ = fast;
    TimerSchedule& timers = host_.timers();
    const TimerSchedule::duration tick = gameTickInterval;
    // The fast pace is a quarter of the interval, four ticks for one.
    timers.setInterval(TimerId::gameTick, fast ? tick / 4 : tick);
    // While paused or ended the ticks stay off; the new interval waits for them to be enabled.
    if (timers.enabled(TimerId::gameTick)) {
        // The new pace at once, from a full interval.
        timers.setEnabled(TimerId::gameTick, false);
        timers.setEnabled(TimerId::gameTick, true);
    }
    host_.captionChanged();
    repaint();
}

void ReplayMode::padScreenKey(std::uint16_t key) {
    // The made-up press has down set, so it passes key()'s checks for Esc, Space and N; a pad's
    // Right becomes N and so skips instead of speeding up.
    KeyInput input;
    input.down = true;
    if (key == vk::escape)
        input.screenKey = vk::escape;
    else if (key == vk::enter)
        input.screenKey = spaceKey;
    else if (key == vk::right)
        input.screenKey = nKey;
    else
        return;
    this->key(input);
}

void ReplayMode::key(const KeyInput& input) {
    const std::uint16_t key = input.screenKey;
    if (key == vk::escape && input.down) {
        host_.quit();
    } else if (key == vk::right) {
        // Releases reach this mode too: pressing the right arrow makes the pace fast and releasing
        // it makes it normal again.
        setSpeed(input.down);
    } else if (key == spaceKey && input.down && !input.repeat && !playback_->ended()) {
        paused_ = !paused_;
        if (begun_) // before that, the end of start-up starts the playing
            host_.timers().setEnabled(TimerId::gameTick, !paused_);
        host_.captionChanged();
        repaint();
    } else if ((key == nKey || key == pageDownKey) && input.down && !input.repeat) {
        skipRound();
    }
}

} // namespace quorvane::app
