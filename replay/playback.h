// A script played in the game's window at the game's pace: `quorvane --replay FILE`. The
// window asks for one tick at a time, every 35 ms; the key events, seconds and draws between
// two ticks are run just before the second of them, as they were recorded.
#pragma once

#include "replay/simulator.h"
#include "replay/verify.h"

#include <fstream>
#include <optional>
#include <string>

namespace quorvane {

// Plays a replay file headlessly to its end, as --verify reads it (in bounded memory, with
// a replay's bounds, nothing after its final dump), so that a fault is found before anything
// is shown. A last line cut short (no newline at the end) is left out.
std::optional<ScriptFault> loadScript(const std::string& path);

class Playback {
  public:
    // The file of a script that loadScript took without a fault, read again one line at a
    // time as the steps need them.
    explicit Playback(const std::string& path);

    // Runs the script up to and including its next tick (`tick N` gives one per step);
    // false once the script has ended.
    bool step();
    bool ended() const { return ended_; }
    // Plays on at once to the next round's start: up to and including the first tick after
    // the Enter that begins it (or to the script's end when no round follows). The rest of
    // the round being played is neither drawn nor heard; from its end (the banner, or the
    // menu) on, the steps draw and sound as ever. False once the script has ended.
    bool skipRound();
    // How many rounds the lines played so far have begun (Enter on the menu's first entry or
    // after a round's banner).
    long long roundsBegun() const { return roundsBegun_; }

    Simulator sim;

  private:
    std::ifstream file_;
    ScriptReader reader_;
    long long ticksLeft_ = 0;
    bool ended_ = false;
    long long roundsBegun_ = 0;
};

} // namespace quorvane
