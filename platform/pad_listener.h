// What the pads ask of the game (gamepads.h), free of SDL.
#pragma once

#include "game/controls.h"

#include <cstdint>

namespace quorvane::app {

class PadListener {
  public:
    virtual ~PadListener() = default;
    // A press of one of the screens' keys, by virtual-key code (Enter, Esc, Up, Down, Left,
    // Right: the d-pad and the stick choose on the menu).
    virtual void padScreenKey(std::uint16_t key) = 0;
    // A player's control pressed or released on the player's pad.
    virtual void padControl(int player, Control control, bool down) = 0;
    // The player's pad was pulled out (its controls are already released).
    virtual void padUnplugged(int player) = 0;
};

} // namespace quorvane::app
