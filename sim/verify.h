// quorvane-sim --verify FILE: a replay played again, and the simulator's final dump compared
// with the dump the game recorded at the end of it (the `#` lines after its last `dump`).
#pragma once

#include <iosfwd>
#include <string>

namespace quorvane {

// Plays the replay and tells the verdict in one line on `out`. Returns 0 when the dumps are
// the same; 1 when a line differs (the first one is told) or when the replay holds no final
// dump (it was cut short: it plays to its last whole line, and a line cut in two at the
// end of the file is left out); 2 when the script has a fault or cannot be read, told on
// `err` as the simulator tells it.
int verifyReplay(std::istream& replay, const std::string& name, std::ostream& out,
                 std::ostream& err);

} // namespace quorvane
