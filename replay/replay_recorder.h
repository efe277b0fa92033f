// Every match written down as it is played, as a quorvane-sim script: the random draws, the
// screens' own keys, the players' records and the timer events the window's thread handled,
// in order, and at the end the dump the game itself saw. Played back by the simulator, the
// script gives the same dump.
//
// The recorder stands between the window and the screens: the window hands it the screens'
// own keys (screenKeyDown) and the timer events (timerFired) and it hands them on; the players'
// controls go to the screens straight (Screens::controlDown/controlUp, a PlayerSource). The
// screens take their random numbers and send their requests through it (ports()), and it
// passes them on to the window. A match is recorded from Enter on the menu's first entry until
// it is decided (the fifth round won) or left (F10 back to the menu, or finish(): the window
// closed, a signal).
//
// Draws are taken while an event is handled (the round's 260 on Enter, a bonus while a tick
// burns a brick), but must come before that event in the script: the event's line is held
// back until its handler has run, then written after a `draws` line with what it drew. The
// players' records are written as `input P RECORD` lines (recordText) whenever one differs from
// the last written for that player: before each tick (the record the tick took) and before
// the final dump. Runs of ticks with nothing in between are written as `tick N`.
//
// Lines are collected in memory and handed to the sink whole: at every second of the round
// clock, whenever the screen is not a battle after an event (a pause, a round's end, the
// match's end), and with the dump at the end.
#pragma once

#include "game/request_log.h"
#include "game/screens.h"

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// Where a replay's text goes: a file of the replay folder in the game, a string in tests.
class ReplaySink {
  public:
    virtual ~ReplaySink() = default;
    // A match begins at `start`: a new replay. False when there is nothing to write to (the
    // sink has said why); the match is then played without recording.
    virtual bool open(std::time_t start) = 0;
    // Appends whole lines. False when they could not all be written: the replay keeps the
    // lines before them (the sink has said why), and the recording of this match ends.
    virtual bool write(std::string_view lines) = 0;
    // The match is over; the replay holds what it got.
    virtual void close() = 0;
};

// The lines of one replay, from the events of a match as they are handled: the one writer of
// the format, for the recorder below and for an online match's replay, which hands it the
// events of the frames both machines agree on.
class ReplayWriter {
  public:
    explicit ReplayWriter(ReplaySink& sink) : sink_(sink) {}

    // A match begins at `start` (the header names each player's kind). False when the sink
    // has nothing to write to: the match is not recorded.
    bool begin(std::time_t start, std::string_view kind1, std::string_view kind2);
    bool recording() const { return recording_; }

    // A random draw taken while the current event is handled.
    void drew(int value);
    // The events, once handled: a key of the screens' own; a tick, with each player's record
    // as it stands after it (written as `input` lines when changed); a second of the round
    // clock.
    void keyDown(std::uint16_t key);
    void ticked(const PlayerCommand& player1, const PlayerCommand& player2);
    void second();
    // After each event, with the screen it left and whether a player has won its fifth round:
    // true when the match is over (the caller then finishes the replay); otherwise the lines go
    // to the sink at a second of the clock or whenever the screen is not a battle.
    bool afterEvent(Screen screen, bool decided, bool closed, bool secondOfTheClock);
    // The end: the records as the dump shows them, then `dump` and `dumpText` (writeDump's
    // lines) as comments.
    void finish(const PlayerCommand& player1, const PlayerCommand& player2,
                std::string_view dumpText);
    // Recording ends here (the sink is closed).
    void stop();

  private:
    void writeTickRun();
    void writeDraws();
    void writeRecords(const PlayerCommand& player1, const PlayerCommand& player2);
    void flush();

    ReplaySink& sink_;
    bool recording_ = false;
    std::vector<int> draws_; // drawn while the current event was handled
    std::string buffer_;     // whole lines not yet handed to the sink
    long long tickRun_ = 0;  // ticks not yet written, with nothing between them
    // Each player's record as the lines written so far leave it (a replay starts with
    // nothing held).
    PlayerCommand written_[2] = {};
};

class ReplayRecorder final : public RandomSource {
  public:
    using Clock = std::function<std::time_t()>;

    // `window`: the random source and the ports the requests go on to.
    ReplayRecorder(const ScreenPorts& window, ReplaySink& sink, Clock now = wallClock);

    // What the screens are built with: the random source and the ports, through the recorder.
    ScreenPorts ports() { return {*this, log_, log_, log_, log_}; }
    // The screens built with ports(); their events are handed to them from now on.
    void attach(Screens& screens);

    // The window's events, handed on to the screens and written down during a match: a key
    // of the screens' own (Enter, Esc, F10, Up and Down on the menu), as a `down` line; the
    // timers' events.
    void screenKeyDown(std::uint16_t key);
    void timerFired(TimerId timer);
    // The program ends: a match being recorded ends here, with its dump.
    void finish();

    bool recording() const { return writer_.recording(); }

    int draw(int n) override;

    static std::time_t wallClock() { return std::time(nullptr); }

  private:
    void begin();
    void afterEvent(bool secondOfTheClock);
    // The log keeps cues and calls while a match is recorded.
    void followWriter();

    RandomSource& random_;
    RequestLog log_;
    ReplayWriter writer_;
    Clock now_;
    Screens* screens_ = nullptr;
};

} // namespace quorvane
