// The keyboard and the pads as a source of input records: which of each player's controls
// are held, on the keyboard (by virtual-key code or by control) and on the player's pad, and
// the record each player gives at the next tick.
#pragma once

#include "game/controls.h"
#include "rules/player_command.h"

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

// Where a control is held: the keyboard, or the pad that plays for the player. A control is
// held while either holds it (Controls' rule).
enum class InputSource { keyboard, pad };
constexpr int inputSourceCount = 2;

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
constexpr const KeyBindings& defaultKeys(int player) {
    return player == 1 ? defaultKeys1 : defaultKeys2;
}

class Keyboard {
  public:
    // The players' keys take effect from the first battle on; until then no key is bound
    // (code 0 everywhere) and no control counts.
    void bindDefaultKeys() {
        keys_ = {defaultKeys1, defaultKeys2};
        bound_ = true;
    }
    bool bound() const { return bound_; }

    // A key pressed in a battle, by virtual-key code. Only living players' keys are taken; a
    // direction key also hands the priority to its axis.
    void press(std::uint16_t key, bool player1Alive, bool player2Alive);
    // A key released on any screen: every player's keys, living or dead.
    void release(std::uint16_t key);

    // A player's control pressed on the keyboard or the pad, as the player's key would be
    // (the caller passes presses in a battle only, and only a living player's count). Until
    // the keys are bound, controls are not taken.
    void pressControl(int player, Control control, InputSource source, bool alive);
    // A control released. The axis priority changes only when the other source does not
    // hold the control too.
    void releaseControl(int player, Control control, InputSource source);

    // Player 1's or 2's whole record at once, whatever was held and whether or not the keys
    // are bound: the controls become held on the keyboard alone (the pad holds nothing), the
    // axis priority is the record's. A later press or release of one of the player's controls
    // goes on from there as from keys held: `input 1 UR` then a release of up leaves right
    // held, horizontal first.
    void setRecord(int player, const PlayerCommand& record);

    // The record player 1 or 2 gives at the next tick: the controls held now on either
    // source. A control pressed and released between two ticks is not in it.
    const PlayerCommand& command(int player) const { return controls_[index(player)].held(); }
    const KeyBindings& keys(int player) const { return keys_[index(player)]; }
    // What one source holds of a player's controls.
    bool holds(int player, Control control, InputSource source) const {
        return controls_[index(player)].holds(static_cast<int>(source), control);
    }

  private:
    static int index(int player) { return player == 1 ? 0 : 1; }
    void pressFor(int player, Control control, InputSource source) {
        controls_[index(player)].press(static_cast<int>(source), control);
    }
    void releaseFor(int player, Control control, InputSource source) {
        controls_[index(player)].release(static_cast<int>(source), control);
    }

    std::array<KeyBindings, 2> keys_{};
    bool bound_ = false;
    // Per player, the keyboard and the pad as Controls' sources.
    std::array<Controls, 2> controls_{Controls(inputSourceCount), Controls(inputSourceCount)};
};

} // namespace quorvane
