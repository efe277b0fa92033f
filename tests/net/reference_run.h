// The local run an online match must equal: the same Screens and Match, driven by the
// window's own timer schedule (app/timers.h) on a clock that moves 35 ms per frame, with
// both players' records handed straight to the tick. Written apart from OnlineGame, so that
// a fault in how the online match turns timers into frames shows as a difference.
#pragma once

#include "net/frame_input.h"
#include "rules/match_state.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace quorvane::test {

struct ReferenceResult {
    MatchState state;
    std::vector<int> cues; // every cue the rules asked for, in order (1 burst, 2 pickup, 3 death)
};

// `input(frame, player)` gives the frames' inputs; the run plays frames 0 to frames - 1.
ReferenceResult referenceRun(std::uint64_t seed, int frames,
                             const std::function<net::FrameInput(int frame, int player)>& input);

} // namespace quorvane::test
