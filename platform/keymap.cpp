/*
 * Maps SDL scancodes to the 16-bit vk key codes the game's keyboard code works with. A constexpr
 * table is built from the letter, digit and function-key ranges plus the listed keys, and a flat
 * array indexed by scancode is filled from it once at start. virtualKeyOf reads that array, and
 * keyTable hands out the table itself. Scancodes without an entry read as 0.
 */
#include "platform/keymap.h"

#include <array>

namespace quorvane::app {

namespace {

// Letters and digits follow from their scancode ranges; everything else is listed.
constexpr KeyMapping namedKeys[] = {
    {SDL_SCANCODE_RETURN, 0x0D},
    {SDL_SCANCODE_KP_ENTER, 0x0D},
    {SDL_SCANCODE_ESCAPE, 0x1B},
    {SDL_SCANCODE_BACKSPACE, 0x08},
    {SDL_SCANCODE_TAB, 0x09},
    {SDL_SCANCODE_SPACE, 0x20},
    {SDL_SCANCODE_MINUS, 0xBD},        // OEM minus
    {SDL_SCANCODE_EQUALS, 0xBB},       // OEM plus
    {SDL_SCANCODE_LEFTBRACKET, 0xDB},  // OEM 4
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD}, // OEM 6
    {SDL_SCANCODE_BACKSLASH, 0xDC},    // OEM 5
    {SDL_SCANCODE_NONUSHASH, 0xDC},
    {SDL_SCANCODE_SEMICOLON, 0xBA},      // OEM 1
    {SDL_SCANCODE_APOSTROPHE, 0xDE},     // OEM 7
    {SDL_SCANCODE_GRAVE, 0xC0},          // OEM 3
    {SDL_SCANCODE_COMMA, 0xBC},          // OEM comma
    {SDL_SCANCODE_PERIOD, 0xBE},         // OEM period
    {SDL_SCANCODE_SLASH, 0xBF},          // OEM 2
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2}, // OEM 102
    {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C},
    {SDL_SCANCODE_SCROLLLOCK, 0x91},
    {SDL_SCANCODE_PAUSE, 0x13},
    {SDL_SCANCODE_INSERT, 0x2D},
    {SDL_SCANCODE_HOME, 0x24},
    {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_DELETE, 0x2E},
    {SDL_SCANCODE_END, 0x23},
    {SDL_SCANCODE_PAGEDOWN, 0x22},
    {SDL_SCANCODE_LEFT, 0x25},
    {SDL_SCANCODE_UP, 0x26},
    {SDL_SCANCODE_RIGHT, 0x27},
    {SDL_SCANCODE_DOWN, 0x28},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A},
    {SDL_SCANCODE_KP_MINUS, 0x6D},
    {SDL_SCANCODE_KP_PLUS, 0x6B},
    {SDL_SCANCODE_KP_PERIOD, 0x6E}, // decimal
    {SDL_SCANCODE_KP_0, 0x60},
    {SDL_SCANCODE_KP_1, 0x61},
    {SDL_SCANCODE_KP_2, 0x62},
    {SDL_SCANCODE_KP_3, 0x63},
    {SDL_SCANCODE_KP_4, 0x64},
    {SDL_SCANCODE_KP_5, 0x65},
    {SDL_SCANCODE_KP_6, 0x66},
    {SDL_SCANCODE_KP_7, 0x67},
    {SDL_SCANCODE_KP_8, 0x68},
    {SDL_SCANCODE_KP_9, 0x69},
    {SDL_SCANCODE_APPLICATION, 0x5D},
    {SDL_SCANCODE_LCTRL, 0x11}, // a key event names Ctrl, Shift and Alt without their side
    {SDL_SCANCODE_RCTRL, 0x11},
    {SDL_SCANCODE_LSHIFT, 0x10},
    {SDL_SCANCODE_RSHIFT, 0x10},
    {SDL_SCANCODE_LALT, 0x12},
    {SDL_SCANCODE_RALT, 0x12},
    {SDL_SCANCODE_LGUI, 0x5B},
    {SDL_SCANCODE_RGUI, 0x5C},
};

// 26 letters, 10 digits and 24 function keys, F1 to F24, come before the listed keys; buildTable
// fills exactly this many entries.
constexpr std::size_t tableSize = 26 + 10 + 24 + std::size(namedKeys);

// Letters run in scancode order with their codes, so SDL_SCANCODE_C, two past A, gets 0x41 + 2 =
// 0x43.
constexpr std::array<KeyMapping, tableSize> buildTable() {
    std::array<KeyMapping, tableSize> table{};
    std::size_t n = 0;
    for (int i = 0; i < 26; ++i) // A to Z
        table[n++] = {static_cast<SDL_Scancode>(SDL_SCANCODE_A + i),
                      static_cast<std::uint16_t>(0x41 + i)};
    // The codes follow the characters' order instead, so the 0 key's entry is written on its own
    // after 1 to 9.
    for (int i = 0; i < 9; ++i) // 1 to 9, then 0: the scancodes run 1..9, 0
        table[n++] = {static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i),
                      static_cast<std::uint16_t>(0x31 + i)};
    table[n++] = {SDL_SCANCODE_0, 0x30};
    for (int i = 0; i < 12; ++i) // F1 to F12
        table[n++] = {static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i),
                      static_cast<std::uint16_t>(0x70 + i)};
    // F13 starts at 0x7C, right after F12's 0x70 + 11 = 0x7B.
    for (int i = 0; i < 12; ++i) // F13 to F24
        table[n++] = {static_cast<SDL_Scancode>(SDL_SCANCODE_F13 + i),
                      static_cast<std::uint16_t>(0x7C + i)};
    for (const KeyMapping& k : namedKeys)
        table[n++] = k;
    return table;
}

// Built at compile time, with entries in the order the ranges and namedKeys give them.
constexpr std::array<KeyMapping, tableSize> table = buildTable();

// Scancodes are small numbers; a direct lookup array keeps a key event to one load.
std::array<std::uint16_t, SDL_NUM_SCANCODES> buildLookup() {
    std::array<std::uint16_t, SDL_NUM_SCANCODES> lookup{};
    // Each scancode is listed once, so no entry overwrites another. Both Ctrl keys, both Enter
    // keys and the like share one code, so a lookup cannot tell them apart.
    for (const KeyMapping& k : table)
        lookup[k.scancode] = k.virtualKey;
    return lookup;
}

// Filled at static initialisation from the constexpr table alone, so it does not wait on any other
// file's initialisation.
const std::array<std::uint16_t, SDL_NUM_SCANCODES> lookup = buildLookup();

} // namespace

// A view onto the static table, good for the whole run.
std::span<const KeyMapping> keyTable() {
    return table;
}

std::uint16_t virtualKeyOf(SDL_Scancode scancode) {
    // Input out of range gives 0, as an unmapped scancode does.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return 0;
    return lookup[scancode];
}

} // namespace quorvane::app
