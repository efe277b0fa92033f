// One player's controls held on any number of sources at once (the key sets, the pads, a
// record set whole), combined into the one record the player gives.
//
// The rule: a control is held while any source holds it. A direction pressed gives its axis
// the priority (verticalFirst); one let go gives it to the other axis, unless another source
// still holds that direction. The bomb leaves the priority alone.
#pragma once

#include "rules/player_command.h"

#include <array>
#include <cstdint>

namespace quorvane {

// A player's controls: four directions and the bomb.
enum class Control { up, down, left, right, bomb };
constexpr int controlCount = 5;
constexpr std::array<Control, controlCount> allControls{Control::up, Control::down, Control::left,
                                                        Control::right, Control::bomb};

class Controls {
  public:
    static constexpr int maxSources = 8;

    // Sources 0 to sources - 1 (at most maxSources); presses and releases of any other are
    // ignored.
    explicit Controls(int sources);

    void press(int source, Control control);
    void release(int source, Control control);
    // The record held on `source` alone, whatever was held before: every other source lets
    // go of everything, and the priority is the record's. Later presses and releases go on
    // from there.
    void setRecord(int source, const PlayerCommand& record);

    // The record the sources make together now.
    const PlayerCommand& held() const { return held_; }
    // What one source holds.
    bool holds(int source, Control control) const {
        return valid(source) && (holds_[static_cast<unsigned>(source)] & bit(control)) != 0;
    }
    int sources() const { return sources_; }

  private:
    static std::uint8_t bit(Control control) {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(control));
    }
    bool valid(int source) const { return source >= 0 && source < sources_; }
    void combine();

    int sources_;
    std::array<std::uint8_t, maxSources> holds_{};
    PlayerCommand held_{};
};

} // namespace quorvane
