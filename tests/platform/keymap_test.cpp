/*
 * Checks the translation from SDL scancodes to the game's key codes in two ways. A fixed table
 * gives the expected code for the keys the players and screens read, for the first and last key of
 * each contiguous range, for some common keys, and for keys that must give zero. A sweep over
 * keyTable() then requires each row to have a unique scancode and a nonzero code that virtualKeyOf
 * returns unchanged.
 */
#include "game/screens.h"
#include "platform/keymap.h"

#include <gtest/gtest.h>

#include <set>

namespace quorvane::app {
namespace {

// A virtualKey of 0 is what virtualKeyOf must return for a scancode it does not know, even
// SDL_NUM_SCANCODES.
struct Case {
    SDL_Scancode scancode;
    std::uint16_t virtualKey;
};

TEST(KeyMap, TheGamesKeysAndTheCommonOnes) {
    const Case cases[] = {
        // player 1: T G F H and Q
        {SDL_SCANCODE_T, 84},
        {SDL_SCANCODE_G, 71},
        {SDL_SCANCODE_F, 70},
        {SDL_SCANCODE_H, 72},
        {SDL_SCANCODE_Q, 81},
        // player 2 and the screens
        {SDL_SCANCODE_UP, vk::up},
        {SDL_SCANCODE_DOWN, vk::down},
        {SDL_SCANCODE_LEFT, vk::left},
        {SDL_SCANCODE_RIGHT, vk::right},
        {SDL_SCANCODE_KP_PLUS, vk::add},
        {SDL_SCANCODE_RETURN, vk::enter},
        {SDL_SCANCODE_KP_ENTER, vk::enter},
        {SDL_SCANCODE_ESCAPE, vk::escape},
        {SDL_SCANCODE_F10, vk::f10},
        // the ends of the ranges
        {SDL_SCANCODE_A, 0x41},
        {SDL_SCANCODE_Z, 0x5A},
        {SDL_SCANCODE_1, 0x31},
        {SDL_SCANCODE_9, 0x39},
        {SDL_SCANCODE_0, 0x30},
        {SDL_SCANCODE_F1, 112},
        {SDL_SCANCODE_F12, 123},
        {SDL_SCANCODE_F24, 0x87},
        {SDL_SCANCODE_KP_0, 0x60},
        {SDL_SCANCODE_KP_9, 0x69},
        // others
        {SDL_SCANCODE_SPACE, 32},
        {SDL_SCANCODE_BACKSPACE, 8},
        {SDL_SCANCODE_TAB, 9},
        {SDL_SCANCODE_DELETE, 0x2E},
        {SDL_SCANCODE_KP_MINUS, 0x6D},
        {SDL_SCANCODE_LSHIFT, 0x10},
        {SDL_SCANCODE_RCTRL, 0x11},
        {SDL_SCANCODE_SEMICOLON, 0xBA},
        {SDL_SCANCODE_GRAVE, 0xC0},
        // keys without a code are dropped
        {SDL_SCANCODE_UNKNOWN, 0},
        {SDL_SCANCODE_AUDIOPLAY, 0},
        {SDL_SCANCODE_KP_EQUALS, 0},
        {SDL_NUM_SCANCODES, 0},
    };
    // EXPECT keeps the loop going after a mismatch, and the scancode is streamed so each failure
    // names its key.
    for (const Case& c : cases)
        EXPECT_EQ(virtualKeyOf(c.scancode), c.virtualKey) << "scancode " << c.scancode;
}

TEST(KeyMap, EveryPhysicalKeyHasOneCodeAndNoneIsZero) {
    std::set<int> seen;
    for (const KeyMapping& k : keyTable()) {
        // insert's .second is false when the scancode is already in the set, so a repeated row
        // fails here.
        EXPECT_TRUE(seen.insert(k.scancode).second) << "scancode " << k.scancode << " twice";
        EXPECT_NE(k.virtualKey, 0) << "scancode " << k.scancode;
        EXPECT_EQ(virtualKeyOf(k.scancode), k.virtualKey);
    }
}

} // namespace
} // namespace quorvane::app
