// What the pads ask of the game (gamepads.h), free of SDL.
#pragma once

#include "game/controls.h"

#include <cstdint>
#include <string>

namespace quorvane::app {

// A pad plugged in or pulled out, for the player to read.
struct PadNews {
    enum class Kind { plays, waits, unplugged };
    Kind kind;
    std::string name;
    std::string guid;
    int player; // the player it plays (or played) for; 0: none
    // The one line standard error shows, in English.
    std::string line() const {
        switch (kind) {
        case Kind::plays:
            return "pad \"" + name + "\" (" + guid + ") plays for player " + std::to_string(player);
        case Kind::waits:
            return "pad \"" + name + "\" (" + guid + ") waits: both players have a pad";
        case Kind::unplugged:
            break;
        }
        return "pad \"" + name + "\" unplugged" +
               (player ? " from player " + std::to_string(player) : std::string());
    }
};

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
