// quorvane-sim: the whole game driven from a script, headless and exact.
//
// One command per line; '#' starts a comment; words are separated by blanks.
//   draws V1 V2 ...  queue values for Random(n) (each must be 0 <= v < n when used)
//   down K / up K    one key press / release with virtual-key code K (decimal or 0x hex)
//   tick [N]         N events of Timer1, each delivered only while Timer1 is on
//   second [N]       N events of TimerOgr, likewise
//   dump             print the state (and flush it, so a program at the other end of a pipe
//                    sees it at once)
//   computer P LEVEL SEED   the computer plays player P (1 or 2) from this line on, at level
//                    easy, normal or hard, its choices seeded by SEED
//   computer P off   player P is the keyboard's again (the keys the computer held stay held
//                    until released)
// Each line is carried out as soon as it is read.
// Errors print "quorvane-sim: line L: ..." to the error stream and end the run with 2. A
// line longer than maxLineBytes is an error; a word of the script shown in an error is cut
// and escaped (shownWord), so a hostile script cannot flood the error stream or reach the
// terminal with control sequences.
#pragma once

#include "computer_source.h"
#include "request_log.h"
#include "screens.h"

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
    int Random(int n) override;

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
    // `computer P LEVEL SEED` and `computer P off`.
    void handToComputer(const std::vector<std::string>& words);

    QueueRandom random;
    SimHost host;
    Screens screens{{random, host, host, host, host}};
    // The computer players handed a player by `computer`.
    std::array<std::unique_ptr<ai::ComputerSource>, 2> computers;

    // Extra commands (name -> handler of the remaining words), for tools built on top.
    std::function<bool(const std::string& command, const std::vector<std::string>& args)>
        extraCommand;
};

// The words of a script line, comment and blanks left out.
std::vector<std::string> scriptWords(const std::string& line);

// Parses a number as the simulator does: decimal, or hexadecimal after 0x.
long long parseNumber(const std::string& word, bool allowSign);

// The longest line a script may have, in bytes without its line break: far above any real
// script (a `draws` line of 260 numbers is about 1 KiB).
inline constexpr std::size_t maxLineBytes = 64 * 1024;

// A word of the script as an error shows it: its first maxBytes bytes, an ellipsis marking a
// cut, every byte outside printable ASCII (control bytes, DEL, bytes of UTF-8 sequences)
// written as \xNN.
std::string shownWord(std::string_view word, std::size_t maxBytes = 40);

} // namespace quorvane
