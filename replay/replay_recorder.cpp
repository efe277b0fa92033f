#include "replay_recorder.h"

#include "state_dump.h"
#include "version.h"

#include <charconv>
#include <sstream>

namespace quorvane {

namespace {

void appendNumber(std::string& text, long long value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
}

std::string header(std::time_t start, const Screens& screens) {
    std::tm local{};
    localtime_r(&start, &local);
    char date[64];
    if (std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S %z", &local) == 0)
        date[0] = '\0';
    std::string text = "# Quorvane replay: one match as a quorvane-sim script.\n"
                       "# Watch it with `quorvane --replay FILE`; check it with "
                       "`quorvane-sim --verify FILE`.\n";
    text += "# version ";
    text += version;
    text += "\n# date ";
    text += date;
    for (int n = 1; n <= 2; ++n) {
        text += "\n# player ";
        appendNumber(text, n);
        text += ' ';
        const PlayerSource* source = screens.source(n);
        text += source ? source->kind() : "keyboard";
    }
    text += '\n';
    return text;
}

bool matchOver(const MatchState& st) {
    return st.screen == Screen::menu ||
           (st.screen == Screen::roundOver && (st.wins1 == 5 || st.wins2 == 5));
}

} // namespace

ReplayRecorder::ReplayRecorder(const ScreenPorts& window, ReplaySink& sink, Clock now)
    : random_(window.random), sink_(sink), now_(std::move(now)) {
    log_.sound = &window.sound;
    log_.timers = &window.timers;
    log_.drawing = &window.drawing;
    log_.app = &window.app;
    log_.logging = false;
}

void ReplayRecorder::attach(Screens& screens) {
    screens_ = &screens;
    screens.watchSynthesizedKeys(this);
}

int ReplayRecorder::Random(int n) {
    const int value = random_.Random(n);
    if (recording_)
        draws_.push_back(value);
    return value;
}

void ReplayRecorder::keySynthesized(const KeyEvent& event) {
    if (!recording_)
        return;
    keysMadeUp_ += event.down ? "down " : "up ";
    appendNumber(keysMadeUp_, event.key);
    keysMadeUp_ += '\n';
}

void ReplayRecorder::begin() {
    const std::time_t start = now_();
    if (!sink_.open(start))
        return;
    recording_ = true;
    recorded_[0] = recorded_[1] = PlayerCommand{};
    draws_.clear();
    keysMadeUp_.clear();
    tickRun_ = 0;
    buffer_ = header(start, *screens_);
    // The simulator that plays the replay starts with nothing logged.
    log_.logging = true;
    log_.cues.clear();
    log_.calls.clear();
}

void ReplayRecorder::restoreHeldKeys() {
    // A replay's keyboard starts with nothing held; the game's may still hold keys from the
    // match before. Both players live now, so presses take.
    for (int n = 1; n <= 2; ++n)
        for (const KeyEvent& event :
             synthesizeKeys(PlayerCommand{}, screens_->keyboard().command(n), defaultKeys(n)))
            keySynthesized(event);
    buffer_ += keysMadeUp_;
    keysMadeUp_.clear();
    noteHeldRecords();
}

void ReplayRecorder::writeTickRun() {
    if (tickRun_ == 0)
        return;
    buffer_ += "tick";
    if (tickRun_ > 1) {
        buffer_ += ' ';
        appendNumber(buffer_, tickRun_);
    }
    buffer_ += '\n';
    tickRun_ = 0;
}

void ReplayRecorder::writeDraws() {
    if (draws_.empty())
        return;
    buffer_ += "draws";
    for (int value : draws_) {
        buffer_ += ' ';
        appendNumber(buffer_, value);
    }
    buffer_ += '\n';
    draws_.clear();
}

void ReplayRecorder::writeLine(std::string_view command, std::uint16_t key) {
    writeTickRun();
    writeDraws();
    buffer_ += command;
    buffer_ += ' ';
    appendNumber(buffer_, key);
    buffer_ += '\n';
}

void ReplayRecorder::keyDown(std::uint16_t key) {
    const MatchState& st = screens_->st;
    const bool starts =
        !recording_ && st.screen == Screen::menu && st.menuItem == 1 && key == vk::enter;
    if (starts)
        begin();
    screens_->keyDown(key);
    if (!recording_)
        return;
    writeLine("down", key);
    if (starts)
        restoreHeldKeys();
    noteHeldRecords();
    afterEvent(false);
}

void ReplayRecorder::screenKeyDown(std::uint16_t key) {
    const MatchState& st = screens_->st;
    const bool starts =
        !recording_ && st.screen == Screen::menu && st.menuItem == 1 && key == vk::enter;
    if (starts)
        begin();
    else if (recording_)
        writeHeldControlsNow(); // the keys as they are when the screens change
    screens_->screenKeyDown(key);
    if (!recording_)
        return;
    writeLine("down", key);
    if (starts)
        restoreHeldKeys();
    afterEvent(false);
}

void ReplayRecorder::noteHeldRecords() {
    for (int n = 1; n <= 2; ++n)
        recorded_[n - 1] = screens_->keyboard().command(n);
}

void ReplayRecorder::writeHeldControls() {
    // Players driven by the keyboard's bindings or a pad: what they hold now, as the default
    // keys' presses and releases a replay's keyboard needs to hold the same. (Players with a
    // source of their own are made up by the screens in the tick.) Presses take only in a
    // battle and for a living player, as in the game: elsewhere the keys can only have been
    // let go, and releases alone say so.
    const MatchState& st = screens_->st;
    for (int n = 1; n <= 2; ++n) {
        const PlayerCommand now = screens_->keyboard().command(n);
        if (screens_->source(n) != nullptr || now == recorded_[n - 1])
            continue;
        const bool pressesTake =
            st.screen == Screen::battle && (n == 1 ? st.player1.alive : st.player2.alive);
        if (pressesTake) {
            for (const KeyEvent& event : synthesizeKeys(recorded_[n - 1], now, defaultKeys(n)))
                keySynthesized(event);
            recorded_[n - 1] = now;
        } else {
            const std::vector<KeyEvent> events = releaseKeys(recorded_[n - 1], now, defaultKeys(n));
            for (const KeyEvent& event : events)
                keySynthesized(event);
            recorded_[n - 1] = heldAfter(recorded_[n - 1], events, defaultKeys(n));
        }
    }
}

void ReplayRecorder::writeHeldControlsNow() {
    writeHeldControls();
    if (keysMadeUp_.empty())
        return;
    writeTickRun();
    writeDraws();
    buffer_ += keysMadeUp_;
    keysMadeUp_.clear();
}

void ReplayRecorder::keyUp(std::uint16_t key) {
    screens_->keyUp(key);
    if (!recording_)
        return;
    writeLine("up", key);
    noteHeldRecords();
    afterEvent(false);
}

void ReplayRecorder::timerFired(TimerId timer) {
    if (!recording_) {
        screens_->timerFired(timer);
        return;
    }
    if (timer == TimerId::startup) {
        // No script has a line for the start-up timer, so what it draws is not logged.
        log_.logging = false;
        screens_->timerFired(timer);
        log_.logging = true;
        return;
    }
    if (timer == TimerId::gameTick)
        writeHeldControls();
    screens_->timerFired(timer);
    if (timer == TimerId::gameTick) {
        noteHeldRecords();
        if (!keysMadeUp_.empty() || !draws_.empty()) {
            writeTickRun();
            buffer_ += keysMadeUp_;
            keysMadeUp_.clear();
            writeDraws();
        }
        ++tickRun_;
        afterEvent(false);
    } else {
        writeTickRun();
        writeDraws();
        buffer_ += "second\n";
        afterEvent(true);
    }
}

void ReplayRecorder::afterEvent(bool secondOfTheClock) {
    const MatchState& st = screens_->st;
    if (matchOver(st) || log_.closed)
        finish();
    else if (secondOfTheClock || st.screen != Screen::battle)
        flush();
}

void ReplayRecorder::finish() {
    if (!recording_)
        return;
    writeTickRun();
    writeDraws();
    // The keys as the dump shows them, however the match ends (a pause left with F10 after
    // keys were let go, the window closed, a signal).
    writeHeldControlsNow();
    // Every draw written has been taken: the simulator has none left.
    std::ostringstream dump;
    writeDump(dump, *screens_, log_, 0);
    buffer_ += "dump\n";
    std::istringstream lines(dump.str());
    for (std::string line; std::getline(lines, line);) {
        buffer_ += "# ";
        buffer_ += line;
        buffer_ += '\n';
    }
    flush();
    stop();
}

void ReplayRecorder::flush() {
    writeTickRun();
    if (!recording_ || buffer_.empty())
        return;
    const bool written = sink_.write(buffer_);
    buffer_.clear();
    if (!written)
        stop();
}

void ReplayRecorder::stop() {
    if (!recording_)
        return;
    recording_ = false;
    log_.logging = false;
    log_.cues.clear();
    log_.calls.clear();
    draws_.clear();
    keysMadeUp_.clear();
    buffer_.clear();
    tickRun_ = 0;
    sink_.close();
}

} // namespace quorvane
