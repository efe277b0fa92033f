#include "replay/replay_recorder.h"

#include "game/input_record.h"
#include "game/state_dump.h"
#include "generated/version.h"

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
}

int ReplayRecorder::draw(int n) {
    const int value = random_.draw(n);
    if (recording_)
        draws_.push_back(value);
    return value;
}

void ReplayRecorder::begin() {
    const std::time_t start = now_();
    if (!sink_.open(start))
        return;
    recording_ = true;
    // A replay's keyboard starts with nothing held; the game's may still hold controls from
    // the match before: the first tick's `input` lines say so.
    written_[0] = written_[1] = PlayerCommand{};
    draws_.clear();
    tickRun_ = 0;
    buffer_ = header(start, *screens_);
    // The simulator that plays the replay starts with nothing logged.
    log_.logging = true;
    log_.cues.clear();
    log_.calls.clear();
}

std::string ReplayRecorder::changedRecords() {
    std::string lines;
    for (int n = 1; n <= 2; ++n) {
        const PlayerCommand& now = screens_->keyboard().command(n);
        if (now == written_[n - 1])
            continue;
        lines += "input ";
        appendNumber(lines, n);
        lines += ' ';
        lines += recordText(now);
        lines += '\n';
        written_[n - 1] = now;
    }
    return lines;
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

void ReplayRecorder::screenKeyDown(std::uint16_t key) {
    const MatchState& st = screens_->st;
    if (!recording_ && st.screen == Screen::menu && st.menuItem == 1 && key == vk::enter)
        begin();
    screens_->screenKeyDown(key);
    if (!recording_)
        return;
    writeLine("down", key);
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
    screens_->timerFired(timer);
    if (timer == TimerId::gameTick) {
        // The keyboard holds the records the tick took until the next event: a source's as
        // the tick set it, the window's controls as they were held.
        const std::string records = changedRecords();
        if (!records.empty() || !draws_.empty()) {
            writeTickRun();
            buffer_ += records;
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
    // The records as the dump shows them, however the match ends (a pause left with F10
    // after controls were let go, the window closed, a signal).
    buffer_ += changedRecords();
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
    buffer_.clear();
    tickRun_ = 0;
    sink_.close();
}

} // namespace quorvane
