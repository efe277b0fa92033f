// quorvane-sim: the whole game driven from a script, headless and exact.
//
// One command per line; '#' starts a comment; words are separated by blanks.
//   draws V1 V2 ...  queue values for Random(n) (each must be 0 <= v < n when used)
//   down K / up K    one key press / release with virtual-key code K (decimal or 0x hex)
//   input P RECORD   player P (1 or 2) holds exactly RECORD from this line on, at once, on any
//                    screen, alive or not: `-` (nothing) or letters of UDLRBV in that order,
//                    each once at most (up, down, left, right, bomb, vertical first). A later
//                    `down`/`up` of one of P's keys goes on from there (Keyboard::setRecord).
//                    `dump` shows it in `keys` and `vfirst`
//   tick [N]         N events of the tick timer, each delivered only while that timer is on
//   second [N]       N events of the round-clock timer, likewise
//   dump             print the state (and flush it, so a program at the other end of a pipe
//                    sees it at once)
//   computer P LEVEL SEED   the computer plays player P (1 or 2) from this line on, at level
//                    easy, normal or hard, its choices seeded by SEED
//   computer P off   player P is the keyboard's again (the keys the computer held stay held
//                    until released)
// Each line is carried out as soon as it is read.
// Errors print "quorvane-sim: line L: ..." to the error stream and end the run with 2. A
// command line longer than maxLineBytes is an error; a comment line (its first byte that is
// not a blank is '#') of any length is skipped, in bounded memory. A word of the script shown
// in an error is cut and escaped (shownWord), so a hostile script cannot flood the error
// stream or reach the terminal with control sequences.
#pragma once

#include "controls/computer_source.h"
#include "game/request_log.h"
#include "game/screens.h"

#include <array>
#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

class SimError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Random draws taken from a queue the script fills.
class QueueRandom final : public RandomSource {
  public:
    void push(long long v) { queue_.push_back(v); }
    std::size_t left() const { return queue_.size(); }
    int draw(int n) override;

  private:
    std::deque<long long> queue_;
};

// Stands in for the window: keeps the timers' on/off state and records the requests for the
// dump; drawing requests go on to an optional drawing sink (`host.drawing`), cues to an
// optional sound (`host.sound`).
using SimHost = RequestLog;

class Simulator {
  public:
    Simulator();
    // Runs a whole script; returns the exit status (0, or 2 after an error).
    int run(std::istream& script, std::ostream& out, std::ostream& err);
    // One line of a script; throws SimError on a fault.
    void execute(const std::string& line, std::ostream& out);
    void dump(std::ostream& out);
    // `input P RECORD`.
    void holdRecord(const std::vector<std::string>& words);
    // `computer P LEVEL SEED` and `computer P off`.
    void handToComputer(const std::vector<std::string>& words);

    QueueRandom random;
    SimHost host;
    Screens screens{{random, host, host, host, host}};
    // The computer players handed a player by `computer`.
    std::array<std::unique_ptr<ComputerSource>, 2> computers;

    // Extra commands (name -> handler of the remaining words), for tools built on top.
    std::function<bool(const std::string& command, const std::vector<std::string>& args)>
        extraCommand;

    // A replay's bounds (--verify, --replay), which no match the game records comes near: a
    // run of ticks (`tick N`, or ticks delivered since the round clock last ran a second or
    // was switched on) of at most maxReplayTicksPerSecond, and at most maxReplayDrawsQueued
    // draws waiting. A plain script has neither bound.
    bool replayBounds = false;

  private:
    void deliverTicks(long long n);
    void deliverSeconds(long long n);

    long long ticksSinceSecond_ = 0; // delivered since the clock's last second or switch-on
};

// The words of a script line, comment and blanks left out.
std::vector<std::string> scriptWords(const std::string& line);

// Parses a number as the simulator does: decimal, or hexadecimal after 0x.
long long parseNumber(const std::string& word, bool allowSign);

// The longest line a script may have, in bytes without its line break: far above any real
// script (a `draws` line of 260 numbers is about 1 KiB). Comment lines may be longer.
inline constexpr std::size_t maxLineBytes = 64 * 1024;

// The game's recorder writes a run of ticks with nothing between them as one `tick N`, and a
// run ends at every second of the round clock: the tick comes every 35 ms and the clock every
// 1000 ms, and the two are switched on and off together, so no run of a real match is longer
// than 29 ticks (the window's timers skip the deadlines they miss, and an online match gives
// the clock its second every 28 or 29 frames). Twice that and more is refused in a replay.
inline constexpr long long maxReplayTicksPerSecond = 64;
// Draws come just before the event that takes them: a round's 260, a few bonuses in a tick.
inline constexpr std::size_t maxReplayDrawsQueued = 64 * 1024;

// A script read one line at a time in bounded memory: a line is held up to maxLineBytes; the
// rest of a longer one is read on demand (readRest) in pieces of that size.
class ScriptReader {
  public:
    explicit ScriptReader(std::istream& in);

    // The next line; false at the end of the input or after a read error (bad()). The rest
    // of a longer line before it, if not read yet, is skipped.
    bool next();
    // The line without its break, or its first maxLineBytes bytes when it is longer.
    const std::string& line() const { return line_; }
    // The line goes on past maxLineBytes and its rest has not been read yet.
    bool longer() const { return longer_; }
    // Its first byte that is not a blank is '#'.
    bool comment() const;
    // Reads the rest of a longer line, handing each piece to `piece` (when set).
    void readRest(const std::function<void(std::string_view)>& piece = nullptr);
    // The line read (its rest included) ended at the end of the input with no line break.
    bool unended() const { return unended_; }
    // 1-based.
    long long number() const { return number_; }
    bool bad() const;

  private:
    // One getline into the buffer: the bytes read (the break not counted), whether the line
    // ends in them.
    std::size_t readPiece(bool& ends);

    std::istream& in_;
    std::string buffer_;
    std::string line_;
    bool longer_ = false;
    bool unended_ = false;
    long long number_ = 0;
};

// A word of the script as an error shows it: its first maxBytes bytes, an ellipsis marking a
// cut, every byte outside printable ASCII (control bytes, DEL, bytes of UTF-8 sequences)
// written as \xNN.
std::string shownWord(std::string_view word, std::size_t maxBytes = 40);

} // namespace quorvane
