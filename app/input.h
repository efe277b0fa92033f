// One key event of the window as the game reads it: the window's own key, the player's
// control the key stands for (by the key bindings), and its virtual-key code for the screens.
#pragma once

#include "platform/key_bindings.h"
#include "platform/window.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::app {

struct KeyInput {
    bool down = false;
    bool repeat = false; // a held key's further presses
    WindowKey windowKey = WindowKey::none;
    // The player's control the key stands for, if any.
    std::optional<PlayerControl> control;
    // The key's virtual-key code; 0: none. A key may be a player's control and a key of the
    // screens' at once (player 2's Up and Down choose on the menu).
    std::uint16_t screenKey = 0;
    // The physical key (a pad's press: none), for the options' rebinding.
    PhysicalKey key = SDL_SCANCODE_UNKNOWN;
};

class InputTranslator {
  public:
    // The keys named in the settings over the defaults; returns the lines to show on
    // standard error, one per refused binding.
    std::vector<std::string> bind(const decltype(settings::Settings::keys)& names) {
        return keys_.apply(names);
    }
    // The players' keys as bound now.
    const KeyBindingTable& keys() const { return keys_; }
    KeyInput translate(const KeyEvent& event) const {
        return KeyInput{event.down,
                        event.repeat,
                        event.windowKey,
                        keys_.controlOf(event.key),
                        virtualKeyOf(event.key),
                        event.key};
    }

  private:
    KeyBindingTable keys_;
};

} // namespace quorvane::app
