// The keyboard as a source of input records: which of each player's keys are held, by
// virtual-key code, and the record each player's keys give at the next tick.
#pragma once

#include "player_command.h"

#include <array>
#include <cstdint>

namespace quorvane {

// Virtual-key codes: the keys the screens and the players use. Letters are their capitals'
// character codes; the rest follow the usual table of virtual keys.
namespace vk {
constexpr std::uint16_t enter = 13;
constexpr std::uint16_t escape = 27;
constexpr std::uint16_t left = 37;
constexpr std::uint16_t up = 38;
constexpr std::uint16_t right = 39;
constexpr std::uint16_t down = 40;
constexpr std::uint16_t add = 107;
constexpr std::uint16_t f10 = 121;
} // namespace vk

// The virtual-key codes of one player's five keys.
struct KeyBindings {
    std::uint16_t up;
    std::uint16_t down;
    std::uint16_t left;
    std::uint16_t right;
    std::uint16_t bomb;
};

// Player 1: T G F H and Q. Player 2: the arrows and the keypad's plus.
constexpr KeyBindings defaultKeys1{0x54, 0x47, 0x46, 0x48, 0x51};
constexpr KeyBindings defaultKeys2{vk::up, vk::down, vk::left, vk::right, vk::add};

class Keyboard {
  public:
    // The players' keys take effect from the first battle on; until then no key is bound
    // (code 0 everywhere), as in the screens' first version.
    void bindDefaultKeys() { keys_ = {defaultKeys1, defaultKeys2}; }

    // A key pressed in a battle. Only living players' keys are taken; a direction key also
    // hands the priority to its axis.
    void press(std::uint16_t key, bool player1Alive, bool player2Alive);
    // A key released on any screen: every player's keys, living or dead.
    void release(std::uint16_t key);

    // The record player 1 or 2 gives at the next tick: the keys held now. A key pressed
    // and released between two ticks is not in it.
    const PlayerCommand& command(int player) const { return held_[player == 1 ? 0 : 1]; }
    const KeyBindings& keys(int player) const { return keys_[player == 1 ? 0 : 1]; }

  private:
    std::array<KeyBindings, 2> keys_{};
    std::array<PlayerCommand, 2> held_{};
};

} // namespace quorvane
