// One player's record from any number of sources: key sets, pads, a record set whole.
#include "game/controls.h"

#include "rules/match_random.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace quorvane {
namespace {

// One press or release of one control by one numbered source.
struct Step {
    bool press;
    int source;
    Control control;
};

// Arguments follow PlayerCommand's field order. Callers pass 0 and 1, which convert to bool.
PlayerCommand record(bool up, bool down, bool left, bool right, bool bomb, bool verticalFirst) {
    return PlayerCommand{up, down, left, right, bomb, verticalFirst};
}

// Replays the steps in order, since the priority depends on which press or release came last.
void run(Controls& controls, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        if (s.press)
            controls.press(s.source, s.control);
        else
            controls.release(s.source, s.control);
    }
}

// Each case starts from a fresh four-source Controls, so no held state carries between cases.
TEST(Controls, EverySourceSteersTheOnePlayer) {
    // Four sources, as online: two key sets and two pads.
    const int keys1 = 0, keys2 = 1, pad1 = 2, pad2 = 3;
    const struct {
        const char* what;
        std::vector<Step> steps;
        PlayerCommand held;
    } cases[] = {
        {"any source walks", {{true, keys2, Control::left}}, record(0, 0, 1, 0, 0, 0)},
        {"a key held on two sources stays held when one lets go",
         {{true, keys1, Control::up}, {true, keys2, Control::up}, {false, keys1, Control::up}},
         record(1, 0, 0, 0, 0, 1)},
        {"and goes when both have let go",
         {{true, keys1, Control::up},
          {true, keys2, Control::up},
          {false, keys1, Control::up},
          {false, keys2, Control::up}},
         record(0, 0, 0, 0, 0, 0)},
        {"the axis pressed last goes first, whatever the source",
         {{true, pad1, Control::left}, {true, keys2, Control::down}},
         record(0, 1, 1, 0, 0, 1)},
        {"letting a direction go gives the other axis the priority",
         {{true, pad1, Control::left}, {true, keys2, Control::down}, {false, keys2, Control::down}},
         record(0, 0, 1, 0, 0, 0)},
        {"unless another source still holds it",
         {{true, keys1, Control::up},
          {true, keys2, Control::left},
          {true, pad2, Control::up},
          {false, pad2, Control::up}},
         record(1, 0, 1, 0, 0, 1)},
        {"the last source counts as another",
         {{true, pad2, Control::up},
          {true, keys1, Control::left},
          {true, keys1, Control::up},
          {false, keys1, Control::up}},
         record(1, 0, 1, 0, 0, 1)},
        {"letting go of what was never held still hands the priority over",
         {{true, keys1, Control::left}, {true, keys1, Control::up}, {false, pad1, Control::down}},
         record(1, 0, 1, 0, 0, 0)},
        {"the bomb leaves the priority alone",
         {{true, keys1, Control::up}, {true, pad2, Control::bomb}, {false, pad2, Control::bomb}},
         record(1, 0, 0, 0, 0, 1)},
        {"a source that is none is ignored",
         {{true, 4, Control::up},
          {true, -1, Control::left},
          {true, Controls::maxSources, Control::down}},
         record(0, 0, 0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        // With four sources, 4, -1 and maxSources in the last case are all out of range, and
        // pressing on them must leave nothing held.
        Controls controls(4);
        run(controls, c.steps);
        EXPECT_EQ(controls.held(), c.held) << c.what;
    }
}

// setRecord puts a whole command on one source and drops whatever any other source held. The check
// after each case confirms that source 1's left is gone.
TEST(Controls, ARecordSetWholeIsHeldOnItsSourceAlone) {
    const struct {
        const char* what;
        std::vector<Step> before;
        PlayerCommand set;
        std::vector<Step> after;
        PlayerCommand held;
    } cases[] = {
        {"what the other sources held is let go",
         {{true, 1, Control::left}, {true, 1, Control::bomb}},
         record(1, 0, 0, 1, 0, 1),
         {},
         record(1, 0, 0, 1, 0, 1)},
        {"letting go of one of its controls goes on from the record",
         {},
         record(1, 0, 0, 1, 0, 1),
         {{false, 0, Control::up}},
         record(0, 0, 0, 1, 0, 0)},
        {"the priority is the record's, not the last press's",
         {{true, 0, Control::up}},
         record(1, 0, 1, 0, 0, 0),
         {},
         record(1, 0, 1, 0, 0, 0)},
        {"a release elsewhere of a control the record holds keeps the priority",
         {},
         record(1, 0, 1, 0, 0, 0),
         {{false, 1, Control::up}},
         record(1, 0, 1, 0, 0, 0)},
        {"nothing held",
         {{true, 0, Control::down}, {true, 1, Control::right}},
         record(0, 0, 0, 0, 0, 0),
         {},
         record(0, 0, 0, 0, 0, 0)},
    };
    // Every case sets its record on source 0 of a two-source Controls, then applies the later
    // steps to that state.
    for (const auto& c : cases) {
        Controls controls(2);
        run(controls, c.before);
        controls.setRecord(0, c.set);
        run(controls, c.after);
        EXPECT_EQ(controls.held(), c.held) << c.what;
        EXPECT_FALSE(controls.holds(1, Control::left)) << c.what;
    }
}

// The model keeps one flag per source per control. A control is held while any source holds it. A
// direction press sets the priority to its own axis, and a direction release that leaves no source
// holding it sets the other axis. For example: left held, down pressed gives vertical first; down
// released by all gives horizontal first.
TEST(Controls, RandomPressesGiveTheRuleRecord) {
    // Presses and releases at random over four sources (releases of controls not held among
    // them), against the rule written out plainly: held while anyone holds it; the priority
    // from the last direction pressed, or the other axis of the last one let go by everyone.
    MatchRandom random(7);
    Controls controls(4);
    std::array<std::array<bool, controlCount>, 4> holds{};
    bool verticalFirst = false;
    for (int i = 0; i < 5000; ++i) {
        const bool press = random.draw(2) == 0;
        const int source = random.draw(4);
        const auto c = static_cast<std::size_t>(random.draw(controlCount));
        const Control control = allControls[c];
        const bool direction = control != Control::bomb;
        const bool vertical = control == Control::up || control == Control::down;
        // A release clears the flag even if it was never set, matching the case where letting go
        // of an unheld control still hands over the priority.
        holds[static_cast<std::size_t>(source)][c] = press;
        bool anyone = false;
        for (const auto& h : holds)
            anyone = anyone || h[c];
        if (direction && press)
            verticalFirst = vertical;
        else if (direction && !anyone)
            verticalFirst = !vertical;
        if (press)
            controls.press(source, control);
        else
            controls.release(source, control);
        std::array<bool, controlCount> any{};
        for (const auto& h : holds)
            for (std::size_t k = 0; k < any.size(); ++k)
                any[k] = any[k] || h[k];
        // The record is built from any[0] to any[4] in field order, so this relies on allControls
        // listing up, down, left, right and bomb in that order. The ASSERT stops at the first step
        // where Controls and the model part.
        ASSERT_EQ(controls.held(), record(any[0], any[1], any[2], any[3], any[4], verticalFirst))
            << "step " << i;
    }
}

} // namespace
} // namespace quorvane
