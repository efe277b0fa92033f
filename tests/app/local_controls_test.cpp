// The online player's controls from both key sets and both pads: one record, built as the
// keyboard builds one.
#include "app/online_window.h"

#include "rules/match_random.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::app {
namespace {

// One press or release of a control by a numbered source; each case plays its steps in order on a
// fresh LocalControls.
struct Step {
    bool press;
    int source;
    Control control;
};

// Builds the expected command. The last flag is set when the vertical axis goes first: up alone
// sets it, and so does left then down, while left alone leaves it clear.
PlayerCommand record(bool up, bool down, bool left, bool right, bool bomb, bool verticalFirst) {
    return PlayerCommand{up, down, left, right, bomb, verticalFirst};
}

TEST(LocalControls, EverySourceSteersTheOnePlayer) {
    // Key sets and pads share one source numbering here; the ignored-source case uses 4 and -1,
    // which none of these four calls yields in this test.
    const int keys1 = LocalControls::keySet(1), keys2 = LocalControls::keySet(2);
    const int pad1 = LocalControls::pad(1), pad2 = LocalControls::pad(2);
    const struct {
        const char* what;
        std::vector<Step> steps;
        PlayerCommand held;
    } cases[] = {
        {"player 2's keys walk too", {{true, keys2, Control::left}}, record(0, 0, 1, 0, 0, 0)},
        {"a key held on both sets stays held when one lets go",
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
        {"the bomb leaves the priority alone",
         {{true, keys1, Control::up}, {true, pad2, Control::bomb}, {false, pad2, Control::bomb}},
         record(1, 0, 0, 0, 0, 1)},
        {"a source that is none is ignored",
         {{true, 4, Control::up}, {true, -1, Control::left}},
         record(0, 0, 0, 0, 0, 0)},
    };
    // A fresh LocalControls per case, so no held control or priority carries over from the case
    // before.
    for (const auto& c : cases) {
        LocalControls controls;
        for (const Step& s : c.steps) {
            if (s.press)
                controls.press(s.source, s.control);
            else
                controls.release(s.source, s.control);
        }
        // The whole record is compared at once; the case's text names the one that failed.
        EXPECT_EQ(controls.held(), c.held) << c.what;
    }
}

// The fixed seed makes the 5000 steps the same on every run, so a failing step number can be
// replayed.
TEST(LocalControls, OneKeySetAndOnePadGiveTheKeyboardsRecord) {
    // Player 1's keys and pad, pressed and let go at random (keys let go that were not held
    // among them): the same record as the Keyboard's for the same player.
    MatchRandom random(7);
    LocalControls controls;
    Keyboard keyboard;
    keyboard.bindDefaultKeys();
    for (int i = 0; i < 5000; ++i) {
        const bool press = random.draw(2) == 0;
        const bool pad = random.draw(2) == 0;
        // The drawn number indexes allControls, so it has to stay below controlCount.
        const Control control = allControls[static_cast<std::size_t>(random.draw(controlCount))];
        const int source = pad ? LocalControls::pad(1) : LocalControls::keySet(1);
        // The Keyboard is told the same kind of source as LocalControls, so both keep the pad's
        // and the keys' holds apart.
        const InputSource input = pad ? InputSource::pad : InputSource::keyboard;
        if (press) {
            controls.press(source, control);
            keyboard.pressControl(1, control, input, true);
        } else {
            controls.release(source, control);
            keyboard.releaseControl(1, control, input);
        }
        // ASSERT stops at the first step where the two records differ, rather than reporting every
        // later step as well.
        ASSERT_EQ(controls.held(), keyboard.command(1)) << "step " << i;
    }
}

} // namespace
} // namespace quorvane::app
