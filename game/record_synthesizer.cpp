/*
 * Turns a wanted player record into the key events the Keyboard must see, and replays events onto
 * a record. Events and heldAfter apply the same priority rule: a press puts its own axis first, a
 * release puts the other axis first, and bomb events leave the priority as it is. For distinct key
 * codes, heldAfter applied to synthesizeKeys' events from held gives
 * nearestKeyboardRecord(wanted).
 */
#include "record_synthesizer.h"

namespace quorvane {

// Any number other than 1 gets player 2's keys.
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
    // Starts from the held priority, so if no event below touches it, the check at the end
    // compares the held priority with the target's.
    Events events{{}, held.verticalFirst};

    // Bomb events go straight into the list because they never move the priority.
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
    // The axis that should come first is pressed last, since the last press sets the priority. For
    // example, a target of up and left with vertical first and nothing held gives press left, then
    // press up.
    if (target.verticalFirst) {
        pressHorizontal();
        pressVertical();
    } else {
        pressVertical();
        pressHorizontal();
    }
    if (target.bomb && !held.bomb)
        events.list.push_back({true, keys.bomb});

    // Reached when no press left the right priority. For example, held up and left with horizontal
    // first, and the same keys wanted with vertical first: no key changes, so a second press of up
    // is added.
    if (events.verticalFirst != target.verticalFirst) {
        // Pressing a key already held, or releasing one not held, only moves the priority.
        if (target.verticalFirst) {
            // With no key of the wanted axis to press, a key of the other axis that the target
            // lacks is released. nearestKeyboardRecord guarantees that such a key exists, since it
            // drops right when left and right would both be held.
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

std::vector<KeyEvent> releaseKeys(const PlayerCommand& held, const PlayerCommand& wanted,
                                  const KeyBindings& keys) {
    // Only releases are made, so the keys end up as those both held and wanted.
    Events events{{}, held.verticalFirst};
    if (held.bomb && !wanted.bomb)
        events.list.push_back({false, keys.bomb});
    const auto releaseVertical = [&] {
        if (held.up && !wanted.up)
            events.release(keys.up, true);
        if (held.down && !wanted.down)
            events.release(keys.down, true);
    };
    const auto releaseHorizontal = [&] {
        if (held.left && !wanted.left)
            events.release(keys.left, false);
        if (held.right && !wanted.right)
            events.release(keys.right, false);
    };
    // A vertical key released hands the priority to the horizontal axis, and back.
    if (wanted.verticalFirst) {
        releaseVertical();
        releaseHorizontal();
    } else {
        releaseHorizontal();
        releaseVertical();
    }
    // heldNow tells whether a key is still down after the releases above, which is when it is both
    // held and wanted.
    if (events.verticalFirst != wanted.verticalFirst) {
        const auto heldNow = [&](bool h, bool w) { return h && w; };
        if (wanted.verticalFirst) {
            // If both keys of the other axis stay held, nothing is added and the priority stays
            // the other way.
            if (!heldNow(held.left, wanted.left))
                events.release(keys.left, false);
            else if (!heldNow(held.right, wanted.right))
                events.release(keys.right, false);
        } else {
            if (!heldNow(held.up, wanted.up))
                events.release(keys.up, true);
            else if (!heldNow(held.down, wanted.down))
                events.release(keys.down, true);
        }
    }
    return events.list;
}

PlayerCommand heldAfter(PlayerCommand held, const std::vector<KeyEvent>& events,
                        const KeyBindings& keys) {
    // Events apply in order, so a later event on the same key wins. A key matching no binding is
    // skipped, and a key bound twice counts for the first binding checked.
    for (const KeyEvent& event : events) {
        const auto set = [&](bool& control, bool vertical) {
            control = event.down;
            held.verticalFirst = event.down == vertical;
        };
        if (event.key == keys.up)
            set(held.up, true);
        else if (event.key == keys.down)
            set(held.down, true);
        else if (event.key == keys.left)
            set(held.left, false);
        else if (event.key == keys.right)
            set(held.right, false);
        else if (event.key == keys.bomb)
            held.bomb = event.down;
    }
    return held;
}

} // namespace quorvane
