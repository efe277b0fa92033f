#include "keyboard.h"

namespace quorvane {

namespace {

void pressFor(std::uint16_t key, const KeyBindings& keys, PlayerCommand& held) {
    if (key == keys.up) {
        held.up = true;
        held.verticalFirst = true;
    }
    if (key == keys.down) {
        held.down = true;
        held.verticalFirst = true;
    }
    if (key == keys.left) {
        held.left = true;
        held.verticalFirst = false;
    }
    if (key == keys.right) {
        held.right = true;
        held.verticalFirst = false;
    }
    if (key == keys.bomb)
        held.bomb = true;
}

// Releasing a vertical key hands the priority to the horizontal axis, and back.
void releaseDirectionFor(std::uint16_t key, const KeyBindings& keys, PlayerCommand& held) {
    if (key == keys.up) {
        held.up = false;
        held.verticalFirst = false;
    }
    if (key == keys.down) {
        held.down = false;
        held.verticalFirst = false;
    }
    if (key == keys.left) {
        held.left = false;
        held.verticalFirst = true;
    }
    if (key == keys.right) {
        held.right = false;
        held.verticalFirst = true;
    }
}

} // namespace

void Keyboard::press(std::uint16_t key, bool player1Alive, bool player2Alive) {
    // A dead player's presses are ignored; its releases still count.
    if (player1Alive)
        pressFor(key, keys_[0], held_[0]);
    if (player2Alive)
        pressFor(key, keys_[1], held_[1]);
}

void Keyboard::release(std::uint16_t key) {
    // Directions of both players first, then the bomb keys.
    releaseDirectionFor(key, keys_[0], held_[0]);
    releaseDirectionFor(key, keys_[1], held_[1]);
    if (key == keys_[0].bomb)
        held_[0].bomb = false;
    if (key == keys_[1].bomb)
        held_[1].bomb = false;
}

} // namespace quorvane
