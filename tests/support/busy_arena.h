// A busy arena for the benchmarks: 24 bombs with staggered fuses (a few of them bursting and
// chaining in every stretch of ticks), a row of flames across the arena, and both players
// with bombs to spare, so the bombs keep coming.
#pragma once

#include "rules/match_state.h"

namespace quorvane::test {

void fillBusyArena(MatchState& st);

} // namespace quorvane::test
