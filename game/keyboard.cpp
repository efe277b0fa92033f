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

bool vertical(Control control) {
    return control == Control::up || control == Control::down;
}

} // namespace

void Keyboard::combine(int player) {
    const auto& sources = sources_[index(player)];
    PlayerCommand& held = held_[index(player)];
    const auto either = [&sources](Control c) {
        const auto [keyboard, pad] = sources;
        return keyboard[static_cast<int>(c)] || pad[static_cast<int>(c)];
    };
    held.up = either(Control::up);
    held.down = either(Control::down);
    held.left = either(Control::left);
    held.right = either(Control::right);
    held.bomb = either(Control::bomb);
}

void Keyboard::pressFor(int player, Control control, InputSource source) {
    sources_[index(player)][static_cast<int>(source)][static_cast<int>(control)] = true;
    // A direction pressed hands the priority to its axis; the bomb leaves it alone.
    if (control != Control::bomb)
        held_[index(player)].verticalFirst = vertical(control);
    combine(player);
}

void Keyboard::releaseFor(int player, Control control, InputSource source) {
    auto& both = sources_[index(player)];
    both[static_cast<int>(source)][static_cast<int>(control)] = false;
    const InputSource other =
        source == InputSource::keyboard ? InputSource::pad : InputSource::keyboard;
    // Releasing a vertical direction hands the priority to the horizontal axis, and back;
    // unless the other source still holds it.
    if (control != Control::bomb && !both[static_cast<int>(other)][static_cast<int>(control)])
        held_[index(player)].verticalFirst = !vertical(control);
    combine(player);
}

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
    auto& both = sources_[index(player)];
    both[static_cast<int>(InputSource::pad)] = {};
    auto& keyboard = both[static_cast<int>(InputSource::keyboard)];
    keyboard[static_cast<int>(Control::up)] = record.up;
    keyboard[static_cast<int>(Control::down)] = record.down;
    keyboard[static_cast<int>(Control::left)] = record.left;
    keyboard[static_cast<int>(Control::right)] = record.right;
    keyboard[static_cast<int>(Control::bomb)] = record.bomb;
    held_[index(player)].verticalFirst = record.verticalFirst;
    combine(player);
}

} // namespace quorvane
