// The state dump: the screen, both players with the keys they hold, the arena, the bombs and
// flames, and what the log kept of the requests. One function writes it for the simulator's
// `dump` and for the replay recorder, which ends every replay with the dump the game saw, so
// that replaying the file can be checked line by line.
#pragma once

#include "game/request_log.h"
#include "game/screens.h"

#include <cstddef>
#include <iosfwd>

namespace quorvane {

// Writes the dump, ending with "end". drawsLeft: the random draws queued and not yet taken.
void writeDump(std::ostream& out, const Screens& screens, const RequestLog& log,
               std::size_t drawsLeft);
// The same for a match and the records its players hold.
void writeDump(std::ostream& out, const MatchState& st, const PlayerCommand& held1,
               const PlayerCommand& held2, const RequestLog& log, std::size_t drawsLeft);

} // namespace quorvane
