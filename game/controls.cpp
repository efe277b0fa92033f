/*
 * Keeps one bit mask per source of the controls that source holds, and rebuilds the combined
 * record after every change. press, release and setRecord each update the masks and the axis
 * priority first, then call combine, which ORs the masks of sources 0 to sources_ - 1 into held_,
 * so held_ never lags behind the masks.
 */
#include "game/controls.h"

#include <algorithm>
#include <utility>

namespace quorvane {

namespace {

bool vertical(Control control) {
    return control == Control::up || control == Control::down;
}

} // namespace

// A negative count leaves no valid source, so every press and release is ignored; a count above
// maxSources is cut to it, so holds_ is never indexed past its end.
Controls::Controls(int sources) : sources_(std::clamp(sources, 0, maxSources)) {}

void Controls::combine() {
    std::uint8_t any = 0;
    for (int s = 0; s < sources_; ++s)
        any |= holds_[static_cast<unsigned>(s)];
    held_.up = (any & bit(Control::up)) != 0;
    held_.down = (any & bit(Control::down)) != 0;
    held_.left = (any & bit(Control::left)) != 0;
    held_.right = (any & bit(Control::right)) != 0;
    held_.bomb = (any & bit(Control::bomb)) != 0;
}

void Controls::press(int source, Control control) {
    if (!valid(source))
        return;
    holds_[static_cast<unsigned>(source)] |= bit(control);
    if (control != Control::bomb)
        held_.verticalFirst = vertical(control);
    combine();
}

void Controls::release(int source, Control control) {
    if (!valid(source))
        return;
    holds_[static_cast<unsigned>(source)] &= static_cast<std::uint8_t>(~bit(control));
    bool heldElsewhere = false;
    for (int s = 0; s < sources_; ++s)
        heldElsewhere = heldElsewhere || (holds_[static_cast<unsigned>(s)] & bit(control)) != 0;
    if (control != Control::bomb && !heldElsewhere)
        held_.verticalFirst = !vertical(control);
    combine();
}

void Controls::setRecord(int source, const PlayerCommand& record) {
    // Clearing every source first is what makes the record replace, not add to, whatever was held.
    holds_ = {};
    if (valid(source)) {
        std::uint8_t mine = 0;
        for (const auto& [on, control] :
             {std::pair{record.up, Control::up}, std::pair{record.down, Control::down},
              std::pair{record.left, Control::left}, std::pair{record.right, Control::right},
              std::pair{record.bomb, Control::bomb}})
            if (on)
                mine |= bit(control);
        holds_[static_cast<unsigned>(source)] = mine;
    }
    held_.verticalFirst = record.verticalFirst;
    combine();
}

} // namespace quorvane
