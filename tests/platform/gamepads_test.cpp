// The pad layer against SDL's own virtual pads: plugged in and out, buttons, the d-pad and the
// stick, as the game's event loop gets them.
#include "platform/gamepads.h"
#include "tests/platform/virtual_pad.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::app {
namespace {

using Calls = std::vector<std::string>;

// Records what the pads ask of the game.
class Recorder : public PadListener {
  public:
    void padScreenKey(std::uint16_t key) override { calls.push_back("key " + std::to_string(key)); }
    void padControl(int player, Control control, bool down) override {
        static const char* names[] = {"up", "down", "left", "right", "bomb"};
        calls.push_back(std::string(down ? "press " : "release ") + std::to_string(player) + " " +
                        names[static_cast<int>(control)]);
    }
    void padUnplugged(int player) override {
        calls.push_back("unplugged " + std::to_string(player));
    }
    Calls take() { return std::exchange(calls, {}); }
    Calls calls;
};

class PadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(0), 0);
        gamepads = std::make_unique<Gamepads>(
            heard, fixed(), [this](const PadNews& pad) { news.push_back(told(pad)); });
        std::string error;
        ASSERT_TRUE(pads().open(error)) << error;
        pump();
        heard.take();
    }
    void TearDown() override {
        gamepads.reset();
        SDL_Quit();
    }
    Gamepads& pads() { return *gamepads; }

    // Delivers what SDL has seen since, as the event loop does.
    void pump() {
        SDL_GameControllerUpdate();
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PollEvent(&event))
            pads().handle(event);
    }
    Calls after(const std::function<void()>& act) {
        act();
        pump();
        return heard.take();
    }

    Recorder heard;
    Calls news; // what the player is told of the pads
    static std::string told(const PadNews& pad) {
        static const char* kinds[] = {"plays", "waits", "unplugged"};
        return pad.name + " " + kinds[static_cast<int>(pad.kind)] + " " +
               std::to_string(pad.player);
    }
    std::unique_ptr<Gamepads> gamepads;
    virtual std::array<std::string, 2> fixed() const { return {}; }
};

TEST_F(PadTest, PadsPlayForPlayersInTheOrderTheyConnect) {
    auto a = std::make_unique<VirtualPad>("Pad A");
    auto b = std::make_unique<VirtualPad>("Pad B");
    auto c = std::make_unique<VirtualPad>("Pad C");
    pump();
    EXPECT_EQ(pads().playerOf(a->id), 1);
    EXPECT_EQ(pads().playerOf(b->id), 2);
    EXPECT_EQ(pads().playerOf(c->id), 0) << "a third pad waits";
    EXPECT_EQ(after([&] { c->button(SDL_CONTROLLER_BUTTON_A, true); }), Calls{})
        << "a waiting pad does nothing";
    EXPECT_EQ(after([&] { a->unplug(); }), Calls{"unplugged 1"});
    EXPECT_EQ(pads().playerOf(c->id), 1) << "the waiting pad takes the free player";
    EXPECT_EQ(after([&] { c->button(SDL_CONTROLLER_BUTTON_A, false); }), Calls{});
    EXPECT_EQ(after([&] { c->button(SDL_CONTROLLER_BUTTON_B, true); }), Calls{"press 1 bomb"});
}

TEST_F(PadTest, ButtonsAndTheDpad) {
    VirtualPad pad("Pad");
    pump();
    ASSERT_EQ(pads().playerOf(pad.id), 1);
    struct Step {
        SDL_GameControllerButton button;
        bool down;
        Calls calls;
    };
    const Step steps[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, true, {"key 38", "press 1 up"}},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, false, {"release 1 up"}},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, true, {"key 40", "press 1 down"}},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, false, {"release 1 down"}},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, true, {"key 37", "press 1 left"}},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true, {"key 39", "press 1 right"}},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, false, {"release 1 left"}},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false, {"release 1 right"}},
        {SDL_CONTROLLER_BUTTON_A, true, {"press 1 bomb"}},
        {SDL_CONTROLLER_BUTTON_B, true, {}},  // the bomb is held already
        {SDL_CONTROLLER_BUTTON_A, false, {}}, // and still held by B
        {SDL_CONTROLLER_BUTTON_B, false, {"release 1 bomb"}},
        {SDL_CONTROLLER_BUTTON_START, true, {"key 13"}},
        {SDL_CONTROLLER_BUTTON_START, false, {}},
        {SDL_CONTROLLER_BUTTON_BACK, true, {"key 27"}},
        {SDL_CONTROLLER_BUTTON_BACK, false, {}},
        {SDL_CONTROLLER_BUTTON_X, true, {}},
        {SDL_CONTROLLER_BUTTON_GUIDE, true, {}},
    };
    for (const Step& s : steps)
        EXPECT_EQ(after([&] { pad.button(s.button, s.down); }), s.calls)
            << "button " << s.button << (s.down ? " down" : " up");
}

TEST_F(PadTest, TheStickHasADeadZoneWithHysteresis) {
    VirtualPad pad("Pad");
    pump();
    struct Step {
        SDL_GameControllerAxis axis;
        Sint16 value;
        Calls calls;
    };
    const Step steps[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, -7999, {}},
        {SDL_CONTROLLER_AXIS_LEFTX, -8000, {"key 37", "press 1 left"}},
        {SDL_CONTROLLER_AXIS_LEFTX, -6500, {}}, // inside the dead zone, not yet let go
        {SDL_CONTROLLER_AXIS_LEFTX, -5999, {"release 1 left"}},
        {SDL_CONTROLLER_AXIS_LEFTX, -7000, {}},
        {SDL_CONTROLLER_AXIS_LEFTX, 32767, {"key 39", "press 1 right"}},
        {SDL_CONTROLLER_AXIS_LEFTX, -32768, {"key 37", "release 1 right", "press 1 left"}},
        {SDL_CONTROLLER_AXIS_LEFTX, 0, {"release 1 left"}},
        {SDL_CONTROLLER_AXIS_LEFTY, -20000, {"key 38", "press 1 up"}},
        {SDL_CONTROLLER_AXIS_LEFTY, 0, {"release 1 up"}},
        {SDL_CONTROLLER_AXIS_LEFTY, 9000, {"key 40", "press 1 down"}},
        {SDL_CONTROLLER_AXIS_LEFTY, 0, {"release 1 down"}},
        {SDL_CONTROLLER_AXIS_RIGHTX, 32767, {}}, // only the left stick walks
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, {}},
    };
    for (const Step& s : steps)
        EXPECT_EQ(after([&] { pad.axis(s.axis, s.value); }), s.calls)
            << "axis " << s.axis << " at " << s.value;
}

TEST_F(PadTest, TheDpadAndTheStickHoldADirectionTogether) {
    VirtualPad pad("Pad");
    pump();
    // (Each is a press of the screens' Left of its own.)
    EXPECT_EQ(after([&] { pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true); }),
              (Calls{"key 37", "press 1 left"}));
    EXPECT_EQ(after([&] { pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -30000); }), Calls{"key 37"});
    EXPECT_EQ(after([&] { pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false); }), Calls{});
    EXPECT_EQ(after([&] { pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0); }), Calls{"release 1 left"});
}

TEST_F(PadTest, APadPulledOutLetsGoOfEverythingFirst) {
    VirtualPad one("One");
    VirtualPad two("Two");
    pump();
    after([&] {
        two.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
        two.axis(SDL_CONTROLLER_AXIS_LEFTY, 30000);
        two.button(SDL_CONTROLLER_BUTTON_A, true);
    });
    // SDL may let go of the pad's buttons and axes itself as it goes: in whatever order,
    // every held control is released before the game hears of the unplugging.
    Calls calls = after([&] { two.unplug(); });
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls.back(), "unplugged 2");
    std::sort(calls.begin(), calls.end() - 1);
    EXPECT_EQ(calls, (Calls{"release 2 bomb", "release 2 down", "release 2 right", "unplugged 2"}));
    EXPECT_EQ(pads().playerOf(one.id), 1);
    // Plugged in again, it plays for player 2 once more, holding nothing.
    VirtualPad again("Two");
    pump();
    EXPECT_EQ(pads().playerOf(again.id), 2);
    EXPECT_EQ(heard.take(), Calls{});
}

class FixedPadTest : public PadTest {
  protected:
    std::array<std::string, 2> fixed() const override { return {"pad b", ""}; }
};

TEST_F(FixedPadTest, APlayerWithAFixedPadWaitsForIt) {
    VirtualPad a("Pad A");
    pump();
    EXPECT_EQ(pads().playerOf(a.id), 2) << "player 1 waits for Pad B";
    VirtualPad c("Pad C");
    pump();
    EXPECT_EQ(pads().playerOf(c.id), 0);
    VirtualPad b("Pad B"); // by its name, in any case
    pump();
    EXPECT_EQ(pads().playerOf(b.id), 1);
}

TEST_F(PadTest, NamesInTheOrderTheyConnected) {
    EXPECT_EQ(pads().names(), Calls{});
    auto b = std::make_unique<VirtualPad>("Pad B");
    auto a = std::make_unique<VirtualPad>("Pad A");
    auto c = std::make_unique<VirtualPad>("Pad C");
    pump();
    EXPECT_EQ(pads().names(), (Calls{"Pad B", "Pad A", "Pad C"}));
    a->unplug();
    pump();
    EXPECT_EQ(pads().names(), (Calls{"Pad B", "Pad C"}));
    VirtualPad again("Pad A");
    pump();
    EXPECT_EQ(pads().names(), (Calls{"Pad B", "Pad C", "Pad A"}));
}

TEST_F(PadTest, FixingPadsGivesThemToThePlayersAgain) {
    VirtualPad a("Pad A");
    VirtualPad b("Pad B");
    VirtualPad c("Pad C");
    pump();
    struct Case {
        std::array<std::string, 2> fixed;
        std::array<int, 3> players; // of pads A, B and C
    };
    const Case cases[] = {
        {{"", "pad a"}, {2, 1, 0}},      // by name, in any case
        {{"Pad C", ""}, {2, 0, 1}},      // a pad that waited plays at once
        {{"Pad C", "Pad B"}, {0, 2, 1}}, // no player is left for A
        {{"", ""}, {1, 2, 0}},           // the order of connection again
        {{"Pad X", "Pad Y"}, {0, 0, 0}}, // both wait for pads not here
        {{"", "Pad Y"}, {1, 0, 0}},
    };
    for (const Case& fixing : cases) {
        pads().fix(fixing.fixed);
        const std::array<int, 3> players{pads().playerOf(a.id), pads().playerOf(b.id),
                                         pads().playerOf(c.id)};
        EXPECT_EQ(players, fixing.players)
            << "fixed \"" << fixing.fixed[0] << "\", \"" << fixing.fixed[1] << "\"";
    }
    // A pad plugged in afterwards follows the last fixing.
    pads().fix({"Pad D", ""});
    VirtualPad d("Pad D");
    pump();
    EXPECT_EQ(pads().playerOf(d.id), 1);
    EXPECT_EQ(pads().playerOf(a.id), 2);
}

TEST_F(PadTest, AFixedPadPlaysItsPlayerAtOnceHoldingNothing) {
    VirtualPad a("Pad A");
    VirtualPad b("Pad B");
    VirtualPad c("Pad C");
    pump();
    news.clear();
    after([&] { a.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true); });
    after([&] { a.axis(SDL_CONTROLLER_AXIS_LEFTY, 30000); });
    // What player 1 held through pad A is let go, and nothing is pressed for player 2.
    pads().fix({"", "pad a"});
    Calls released = heard.take();
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (Calls{"release 1 down", "release 1 right"}));
    EXPECT_EQ(news, (Calls{"Pad A plays 2", "Pad B plays 1"}))
        << "told of the pads whose player changed, not of C, which still waits";
    // Pad A plays player 2 from its next press, what it still holds left out; letting go of
    // that does nothing.
    EXPECT_EQ(after([&] { a.button(SDL_CONTROLLER_BUTTON_A, true); }), Calls{"press 2 bomb"});
    EXPECT_EQ(after([&] { a.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false); }), Calls{});
    EXPECT_EQ(after([&] { b.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true); }),
              (Calls{"key 38", "press 1 up"}));
    EXPECT_EQ(after([&] { c.button(SDL_CONTROLLER_BUTTON_A, true); }), Calls{});
    // The same fixing again changes nothing and tells nothing beyond the releases.
    news.clear();
    pads().fix({"", "Pad A"});
    Calls again = heard.take();
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, (Calls{"release 1 up", "release 2 bomb"}));
    EXPECT_EQ(news, Calls{});
    EXPECT_EQ(pads().playerOf(a.id), 2);
}

} // namespace
} // namespace quorvane::app
