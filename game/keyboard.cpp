#include "game/keyboard.h"

namespace quorvane {

namespace {

// The controls a key is bound to, for one player: at most one each.
template <typename F> void forEachBound(std::uint16_t key, const KeyBindings& keys, F each) {
    if (key == keys.up)
        each(Control::up);
    if (key == keys.down)
        each(Control::down);
    if (key == keys.left)
        each(Control::left);
    if (key == keys.right)
        each(Control::right);
    if (key == keys.bomb)
        each(Control::bomb);
}

} // namespace

void Keyboard::press(std::uint16_t key, bool player1Alive, bool player2Alive) {
    // A dead player's presses are ignored; its releases still count.
    if (player1Alive)
        forEachBound(key, keys_[0], [&](Control c) { pressFor(1, c, InputSource::keyboard); });
    if (player2Alive)
        forEachBound(key, keys_[1], [&](Control c) { pressFor(2, c, InputSource::keyboard); });
}

void Keyboard::release(std::uint16_t key) {
    // Directions of both players first, then the bomb keys.
    for (int player : {1, 2})
        forEachBound(key, keys_[index(player)], [&](Control c) {
            if (c != Control::bomb)
                releaseFor(player, c, InputSource::keyboard);
        });
    for (int player : {1, 2})
        if (key == keys_[index(player)].bomb)
            releaseFor(player, Control::bomb, InputSource::keyboard);
}

void Keyboard::pressControl(int player, Control control, InputSource source, bool alive) {
    if (bound_ && alive)
        pressFor(player, control, source);
}

void Keyboard::releaseControl(int player, Control control, InputSource source) {
    if (bound_)
        releaseFor(player, control, source);
}

void Keyboard::setRecord(int player, const PlayerCommand& record) {
    controls_[index(player)].setRecord(static_cast<int>(InputSource::keyboard), record);
}

} // namespace quorvane
