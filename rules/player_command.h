// One player's input for one tick.
#pragma once

namespace quorvane {

// What one player asks of one tick: the directions held, the bomb key, and whether the
// vertical keys were pressed more recently than the horizontal ones.
struct PlayerCommand {
    bool up = false, down = false, left = false, right = false, bomb = false;
    bool verticalFirst = false;
    bool operator==(const PlayerCommand&) const = default;
};

} // namespace quorvane
