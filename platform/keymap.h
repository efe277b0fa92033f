// Physical keys (SDL scancodes) to the Windows virtual-key codes the screens compare.
// Going by the physical key keeps T, G, F, H and Q where they are on every keyboard
// layout, Cyrillic ones included, exactly as the virtual-key codes name keys, not letters.
#pragma once

#include <SDL_scancode.h>

#include <cstdint>
#include <span>

namespace quorvane::app {

// A key by its place on the keyboard, as the window reports it.
using PhysicalKey = SDL_Scancode;

struct KeyMapping {
    SDL_Scancode scancode;
    std::uint16_t virtualKey;
};

// The whole table, for tests and tools.
std::span<const KeyMapping> keyTable();

// The virtual-key code of a physical key; 0 for a key without one (the caller drops those,
// since 0 is also what unset key bindings hold).
std::uint16_t virtualKeyOf(SDL_Scancode scancode);

} // namespace quorvane::app
