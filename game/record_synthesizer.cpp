#include "record_synthesizer.h"

namespace quorvane {

const KeyBindings& defaultKeys(int player) {
    return player == 1 ? defaultKeys1 : defaultKeys2;
}

PlayerCommand nearestKeyboardRecord(const PlayerCommand& wanted) {
    PlayerCommand record = wanted;
    const bool vertical = wanted.up || wanted.down;
    const bool horizontal = wanted.left || wanted.right;
    // Vertical first with no vertical key: only left is tried (movePlayer); the other way
    // round, only up.
    if (wanted.left && wanted.right && !vertical && wanted.verticalFirst)
        record.right = false;
    if (wanted.up && wanted.down && !horizontal && !wanted.verticalFirst)
        record.down = false;
    return record;
}

namespace {

// Builds the events and follows the priority as the Keyboard would set it.
struct Events {
    std::vector<KeyEvent> list;
    bool verticalFirst;

    void press(std::uint16_t key, bool vertical) {
        list.push_back({true, key});
        verticalFirst = vertical;
    }
    void release(std::uint16_t key, bool vertical) {
        list.push_back({false, key});
        verticalFirst = !vertical;
    }
};

} // namespace

std::vector<KeyEvent> synthesizeKeys(const PlayerCommand& held, const PlayerCommand& wanted,
                                     const KeyBindings& keys) {
    const PlayerCommand target = nearestKeyboardRecord(wanted);
    Events events{{}, held.verticalFirst};

    if (held.bomb && !target.bomb)
        events.list.push_back({false, keys.bomb});
    if (held.up && !target.up)
        events.release(keys.up, true);
    if (held.down && !target.down)
        events.release(keys.down, true);
    if (held.left && !target.left)
        events.release(keys.left, false);
    if (held.right && !target.right)
        events.release(keys.right, false);

    const auto pressVertical = [&] {
        if (target.up && !held.up)
            events.press(keys.up, true);
        if (target.down && !held.down)
            events.press(keys.down, true);
    };
    const auto pressHorizontal = [&] {
        if (target.left && !held.left)
            events.press(keys.left, false);
        if (target.right && !held.right)
            events.press(keys.right, false);
    };
    if (target.verticalFirst) {
        pressHorizontal();
        pressVertical();
    } else {
        pressVertical();
        pressHorizontal();
    }
    if (target.bomb && !held.bomb)
        events.list.push_back({true, keys.bomb});

    if (events.verticalFirst != target.verticalFirst) {
        // Pressing a key already held, or releasing one not held, only moves the priority.
        if (target.verticalFirst) {
            if (target.up || target.down)
                events.press(target.up ? keys.up : keys.down, true);
            else
                events.release(!target.left ? keys.left : keys.right, false);
        } else {
            if (target.left || target.right)
                events.press(target.left ? keys.left : keys.right, false);
            else
                events.release(!target.up ? keys.up : keys.down, true);
        }
    }
    return events.list;
}

} // namespace quorvane
