/*
 * Turns the events of a match into script lines and hands them to a sink in batches.
 * ReplayRecorder stands between the window and the screens: it passes each key and timer event on,
 * then tells ReplayWriter what happened, and as the screens' random source it reports each draw to
 * the writer. ReplayWriter keeps draws, runs of ticks and changed player records in memory, and
 * writes a line only once something different follows. This way the draws taken while an event was
 * handled always come just before that event's line. The recorder also keeps the RequestLog
 * logging exactly while the writer records.
 */
#include "replay/replay_recorder.h"

#include "game/input_record.h"
#include "game/state_dump.h"
#include "generated/version.h"

#include <charconv>
#include <sstream>

namespace quorvane {

namespace {

// A long long needs at most 20 characters, sign included, so the 24-byte buffer always holds it.
void appendNumber(std::string& text, long long value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
}

// Each header line starts with '#', as the dump's comment lines do. A failed strftime leaves the
// date empty, and %z adds the offset from UTC.
std::string header(std::time_t start, std::string_view kind1, std::string_view kind2) {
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
        text += n == 1 ? kind1 : kind2;
    }
    text += '\n';
    return text;
}

// A match is over back on the menu, or on a round's banner once a player has five wins.
bool matchOver(Screen screen, bool decided) {
    return screen == Screen::menu || (screen == Screen::roundOver && decided);
}

} // namespace

// written_ is cleared, so the first tick writes `input` lines for any control still held from the
// match before.
bool ReplayWriter::begin(std::time_t start, std::string_view kind1, std::string_view kind2) {
    if (!sink_.open(start))
        return false;
    recording_ = true;
    // A replay's keyboard starts with nothing held; the game's may still hold controls from
    // the match before: the first tick's `input` lines say so.
    written_[0] = written_[1] = PlayerCommand{};
    draws_.clear();
    tickRun_ = 0;
    buffer_ = header(start, kind1, kind2);
    return true;
}

// Draws taken outside a recording are dropped.
void ReplayWriter::drew(int value) {
    if (recording_)
        draws_.push_back(value);
}

// Writes an `input` line only for a player whose record differs from the last one written;
// identical records write nothing.
void ReplayWriter::writeRecords(const PlayerCommand& player1, const PlayerCommand& player2) {
    const PlayerCommand* now[2] = {&player1, &player2};
    for (int n = 1; n <= 2; ++n) {
        if (*now[n - 1] == written_[n - 1])
            continue;
        buffer_ += "input ";
        appendNumber(buffer_, n);
        buffer_ += ' ';
        buffer_ += recordText(*now[n - 1]);
        buffer_ += '\n';
        written_[n - 1] = *now[n - 1];
    }
}

// Three ticks with nothing between them give "tick 3", and a single tick gives "tick". The reset
// means a run is written only once.
void ReplayWriter::writeTickRun() {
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

void ReplayWriter::writeDraws() {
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

// Pending ticks and draws go before the key's line; those draws were taken while this key was
// handled.
void ReplayWriter::keyDown(std::uint16_t key) {
    if (!recording_)
        return;
    writeTickRun();
    writeDraws();
    buffer_ += "down ";
    appendNumber(buffer_, key);
    buffer_ += '\n';
}

// The tick itself is only counted here. A changed record or a draw first closes the earlier run,
// so that its lines land just before this tick. For example, ticks 1 to 4 with no change and a 5th
// that draws V give "tick 4" and "draws V", and the 5th tick starts the next run.
void ReplayWriter::ticked(const PlayerCommand& player1, const PlayerCommand& player2) {
    if (!recording_)
        return;
    if (!(player1 == written_[0] && player2 == written_[1]) || !draws_.empty()) {
        writeTickRun();
        writeRecords(player1, player2);
        writeDraws();
    }
    ++tickRun_;
}

void ReplayWriter::second() {
    if (!recording_)
        return;
    writeTickRun();
    writeDraws();
    buffer_ += "second\n";
}

// Returns true without flushing, so the caller's finish() puts the last lines and the dump in one
// batch.
bool ReplayWriter::afterEvent(Screen screen, bool decided, bool closed, bool secondOfTheClock) {
    if (!recording_)
        return false;
    if (matchOver(screen, decided) || closed)
        return true;
    if (secondOfTheClock || screen != Screen::battle)
        flush();
    return false;
}

// Each dump line gets "# ". A final newline adds no empty comment line, because the loop stops
// once `from` reaches the size: "a\nb\n" gives "# a" and "# b".
void ReplayWriter::finish(const PlayerCommand& player1, const PlayerCommand& player2,
                          std::string_view dumpText) {
    if (!recording_)
        return;
    writeTickRun();
    writeDraws();
    // The records as the dump shows them, however the match ends (a pause left with F10
    // after controls were let go, the window closed, a signal).
    writeRecords(player1, player2);
    buffer_ += "dump\n";
    std::size_t from = 0;
    while (from < dumpText.size()) {
        std::size_t to = dumpText.find('\n', from);
        if (to == std::string_view::npos)
            to = dumpText.size();
        buffer_ += "# ";
        buffer_ += dumpText.substr(from, to - from);
        buffer_ += '\n';
        from = to + 1;
    }
    flush();
    stop();
}

// Pending ticks become a line before the check. A failed write stops the recording, and the buffer
// is emptied either way.
void ReplayWriter::flush() {
    writeTickRun();
    if (!recording_ || buffer_.empty())
        return;
    const bool written = sink_.write(buffer_);
    buffer_.clear();
    if (!written)
        stop();
}

// Drops everything pending, so nothing of this match reaches the next one. A second call returns
// early, so the sink is closed once.
void ReplayWriter::stop() {
    if (!recording_)
        return;
    recording_ = false;
    draws_.clear();
    buffer_.clear();
    tickRun_ = 0;
    sink_.close();
}

// log_ passes requests on to the window's ports; it logs only while a match is recorded.
ReplayRecorder::ReplayRecorder(const ScreenPorts& window, ReplaySink& sink, Clock now)
    : random_(window.random), writer_(sink), now_(std::move(now)) {
    log_.sound = &window.sound;
    log_.timers = &window.timers;
    log_.drawing = &window.drawing;
    log_.app = &window.app;
    log_.logging = false;
}

void ReplayRecorder::attach(Screens& screens) {
    screens_ = &screens;
}

// Every draw the screens take passes through here; the writer keeps it only while recording.
int ReplayRecorder::draw(int n) {
    const int value = random_.draw(n);
    writer_.drew(value);
    return value;
}

// Once the writer has stopped (a failed write, or finish), logging stops and the log's cues and
// calls are emptied.
void ReplayRecorder::followWriter() {
    if (writer_.recording() || !log_.logging)
        return;
    log_.logging = false;
    log_.cues.clear();
    log_.calls.clear();
}

// A missing source is named "keyboard". When the sink cannot open, logging stays off and the match
// is played unrecorded.
void ReplayRecorder::begin() {
    const PlayerSource* one = screens_->source(1);
    const PlayerSource* two = screens_->source(2);
    if (!writer_.begin(now_(), one ? one->kind() : "keyboard", two ? two->kind() : "keyboard"))
        return;
    // The simulator that plays the replay starts with nothing logged.
    log_.logging = true;
    log_.cues.clear();
    log_.calls.clear();
}

// begin() runs before the screens handle the Enter, so the draws this key takes are already
// collected for its `down` line.
void ReplayRecorder::screenKeyDown(std::uint16_t key) {
    const MatchState& st = screens_->st;
    if (!writer_.recording() && st.screen == Screen::menu && st.menuItem == 1 && key == vk::enter)
        begin();
    screens_->screenKeyDown(key);
    // Checked after handling, because begin() may have failed.
    if (!writer_.recording())
        return;
    writer_.keyDown(key);
    afterEvent(false);
}

void ReplayRecorder::timerFired(TimerId timer) {
    if (!writer_.recording()) {
        screens_->timerFired(timer);
        return;
    }
    // The start-up timer writes no line, and what it draws is kept out of the log.
    if (timer == TimerId::startup) {
        // No script has a line for the start-up timer, so what it draws is not logged.
        log_.logging = false;
        screens_->timerFired(timer);
        log_.logging = true;
        return;
    }
    screens_->timerFired(timer);
    // Every timer other than startup and gameTick is written as a `second` line, and the batch is
    // flushed.
    if (timer == TimerId::gameTick) {
        // The keyboard holds the records the tick took until the next event: a source's as
        // the tick set it, the window's controls as they were held.
        writer_.ticked(screens_->keyboard().command(1), screens_->keyboard().command(2));
        afterEvent(false);
    } else {
        writer_.second();
        afterEvent(true);
    }
}

void ReplayRecorder::afterEvent(bool secondOfTheClock) {
    const MatchState& st = screens_->st;
    // Decided means either player has 5 wins; closed comes from the log.
    if (writer_.afterEvent(st.screen, st.wins1 == 5 || st.wins2 == 5, log_.closed,
                           secondOfTheClock))
        finish();
    followWriter();
}

// Does nothing outside a recording. Otherwise it writes the dump of the screens and the log and
// closes the replay, and followWriter then turns logging off.
void ReplayRecorder::finish() {
    if (!writer_.recording())
        return;
    // Every draw written has been taken: the simulator has none left.
    std::ostringstream dump;
    writeDump(dump, *screens_, log_, 0);
    writer_.finish(screens_->keyboard().command(1), screens_->keyboard().command(2), dump.str());
    followWriter();
}

} // namespace quorvane
