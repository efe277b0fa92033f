// A script played in the game's window at the game's pace: `quorvane --replay FILE`. The
// window asks for one tick at a time, every 35 ms; the key events, seconds and draws between
// two ticks are run just before the second of them, as they were recorded.
#pragma once

#include "sim.h"

#include <optional>
#include <string>
#include <vector>

namespace quorvane {

// What stops a script: its line (1-based) and what is wrong there; line 0 when the file
// itself cannot be read.
struct ScriptFault {
    long long line;
    std::string what;
};

// Reads a script file into its lines and plays it headlessly to its end, so that a fault
// is found before anything is shown. A last line cut short (no newline at the end) is left
// out, as --verify leaves it out.
std::optional<ScriptFault> loadScript(const std::string& path, std::vector<std::string>& lines);

class Playback {
  public:
    // The lines of a script that loadScript took without a fault.
    explicit Playback(std::vector<std::string> lines) : lines_(std::move(lines)) {}

    // Runs the script up to and including its next tick (`tick N` gives one per step);
    // false once the script has ended.
    bool step();
    bool ended() const { return ended_; }

    Simulator sim;

  private:
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
    long long ticksLeft_ = 0;
    bool ended_ = false;
};

} // namespace quorvane
