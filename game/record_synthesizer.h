// Input that does not come from the keyboard (a gamepad, the computer player, a remote peer)
// written as key presses: the down/up events of a player's keys after which the Keyboard
// holds the wanted record. A replay holds key events only; these give the same record at
// every tick.
#pragma once

#include "keyboard.h"
#include "player_command.h"

#include <cstdint>
#include <vector>

namespace quorvane {

struct KeyEvent {
    bool down; // a press; false: a release
    std::uint16_t key;
    bool operator==(const KeyEvent&) const = default;
};

// The keys of player 1 or 2 as a replay's simulator binds them.
const KeyBindings& defaultKeys(int player);

// The record the Keyboard can hold that moves as `wanted` does. Every record can be held
// but two: both vertical keys with no horizontal one and the horizontal axis first, and
// both horizontal keys with no vertical one and the vertical axis first (the last key event
// that touches the priority always leaves the other way round). Those move in one
// direction only, up or left, so they come out as that one key held.
PlayerCommand nearestKeyboardRecord(const PlayerCommand& wanted);

// The events that take a player's keyboard record from `held` to nearestKeyboardRecord
// (wanted), for a living player whose keys are `keys`: releases first, then presses, the
// axis that goes first pressed last; a release of a key not held, or a press of one held,
// sets the priority where nothing else does.
std::vector<KeyEvent> synthesizeKeys(const PlayerCommand& held, const PlayerCommand& wanted,
                                     const KeyBindings& keys);

// The releases alone that take a player's keyboard record from `held` as near to `wanted` as
// releases go, for where presses do not take (any screen but a battle, a dead player): the
// keys `wanted` lacks, the axis whose release gives `wanted`'s priority released last, and
// when the priority is still the other way, a release of a key not held on the other axis.
std::vector<KeyEvent> releaseKeys(const PlayerCommand& held, const PlayerCommand& wanted,
                                  const KeyBindings& keys);

// The record a player's keyboard holds after `events` (presses taken) from `held`.
PlayerCommand heldAfter(PlayerCommand held, const std::vector<KeyEvent>& events,
                        const KeyBindings& keys);

} // namespace quorvane
