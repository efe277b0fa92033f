// quorvane-sim --verify FILE: a replay played again, and the simulator's final dump compared
// with the dump the game recorded at the end of it (the `#` lines after its last `dump`).
//
// A replay is read as a script with a replay's bounds: lines read one at a time up to
// maxLineBytes (comment lines of any length, the recorded dump's compared piece by piece);
// the tick and draw bounds of Simulator::replayBounds; nothing but comments after the last
// `dump`; a last line with no line break (cut in the middle of writing) left out.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace quorvane {

class Simulator;

// What stops a replay: its line (1-based) and what is wrong there; line 0 when the file
// itself cannot be read.
struct ScriptFault {
    long long line;
    std::string what;
    bool operator==(const ScriptFault&) const = default;
};

// A replay played to its end.
struct ReplayOutcome {
    std::optional<ScriptFault> fault; // set: the replay has a fault, and the rest is not known
    long long lines = 0;              // whole lines played
    long long dumpLine = 0;           // the last `dump` (1-based); 0: none
    bool complete = false;            // its recorded dump is there whole, up to "# end"
    long long recordedLines = 0;      // lines of the recorded dump
    // The first line of the recorded dump that differs from the replayed one (0: none), and
    // both lines as a message shows them (cut and escaped; "nothing" for a line missing).
    long long differingLine = 0;
    std::string recorded;
    std::string replayed;
};

// Plays a replay on `sim` (whose replayBounds it sets) and compares its final dump.
ReplayOutcome playReplay(std::istream& replay, Simulator& sim);

// Plays the replay and tells the verdict in one line on `out`. Returns 0 when the dumps are
// the same; 1 when a line differs (the first one is told) or when the replay holds no final
// dump (it was cut short: it plays to its last whole line); 2 when the script has a fault,
// commands follow its final dump, or it cannot be read, told on `err` as the simulator tells
// it.
int verifyReplay(std::istream& replay, const std::string& name, std::ostream& out,
                 std::ostream& err);

} // namespace quorvane
