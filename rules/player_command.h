// What one player asks of one tick. The rules see a player only through this record: the
// local controls, a gamepad, the computer player, a replay or a remote peer each build one per
// player per tick.
#pragma once

namespace quorvane {

struct PlayerCommand {
    bool up = false;
    bool down = false;
    bool left = false;
    bool right = false;
    bool bomb = false;
    // The vertical directions are tried before the horizontal ones (the axis pressed last
    // goes first).
    bool verticalFirst = false;

    bool operator==(const PlayerCommand&) const = default;
};

} // namespace quorvane
