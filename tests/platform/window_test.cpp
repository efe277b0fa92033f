// The game's window changed while it runs (its scale, the fit, the pads), on SDL's dummy video
// driver: a display of 1024 x 768 in memory, whose pictures can be read back.
#include "platform/window.h"
#include "tests/platform/virtual_pad.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace quorvane::app {
namespace {

constexpr int pictureWidth = 304;
constexpr int pictureHeight = 364;
constexpr Rgb colour{200, 40, 40};

class Heard : public WindowListener, public PadListener {
  public:
    void quitAsked() override {}
    void keyEvent(const KeyEvent&) override {}
    void focusLost() override {}
    void scaleChosen(int scale) override { scales.push_back(scale); }
    void padScreenKey(std::uint16_t) override {}
    void padControl(int player, Control control, bool down) override {
        if (down)
            presses.push_back({player, control});
    }
    void padUnplugged(int) override {}
    std::vector<int> scales;
    std::vector<std::pair<int, Control>> presses;
};

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The dummy window never has the focus, without which SDL keeps pads' events back.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    }

    // Opens the window at the scale, hidden as the game opens it, and shows the picture.
    void open(int scale, int maxScale = 8) {
        WindowStart start{"quorvane-test", "Quorvane", scale, maxScale};
        ASSERT_TRUE(window.open(start, [] {})) << err.str();
        window.present();
        SDL_Rect usable{};
        ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
        ASSERT_EQ(usable.w, 1024); // the dummy driver's display
        ASSERT_EQ(usable.h, 768);
        pump();
    }
    // Handles every event that has come in, as the loop does.
    void pump() {
        for (int i = 0; i < 1000 && window.events().handlePending(); ++i) {
        }
    }
    SDL_Window* sdlWindow() const {
        for (Uint32 id = 1; id < 64; ++id)
            if (SDL_Window* found = SDL_GetWindowFromID(id))
                return found;
        return nullptr;
    }
    std::pair<int, int> size() const {
        int width = 0, height = 0;
        SDL_GetWindowSize(sdlWindow(), &width, &height);
        return {width, height};
    }
    // A pixel of what the window shows now.
    Rgb shown(int x, int y) const {
        SDL_Renderer* renderer = SDL_GetRenderer(sdlWindow());
        const SDL_Rect one{x, y, 1, 1};
        Uint32 pixel = 0;
        EXPECT_EQ(SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_RGB888, &pixel, 4), 0)
            << SDL_GetError();
        return Rgb{static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                   static_cast<std::uint8_t>(pixel)};
    }

    Picture picture{pictureWidth, pictureHeight, colour};
    MainThreadQueue work;
    Heard heard;
    std::ostringstream err;
    Window window{picture, work, heard, err, [](const char*) {}};
};

std::pair<int, int> atScale(int scale) {
    return {pictureWidth * scale, pictureHeight * scale};
}

TEST_F(WindowTest, SetScaleResizesTheWindowWithinWhatFits) {
    open(1);
    EXPECT_EQ(window.largestScale(), 2) << "728 rows fit in 768, 1092 do not";
    struct Step {
        int asked;
        int scale;
    };
    for (const Step step :
         {Step{2, 2}, Step{1, 1}, Step{5, 2}, Step{0, 1}, Step{-3, 1}, Step{9, 2}, Step{2, 2}}) {
        EXPECT_TRUE(window.setScale(step.asked)) << err.str();
        pump();
        EXPECT_EQ(size(), atScale(step.scale)) << "asked for " << step.asked;
        EXPECT_EQ(window.scale(), step.scale) << "asked for " << step.asked;
    }
    EXPECT_EQ(heard.scales, std::vector<int>{}) << "the game's own resize is not the player's";
    int x = 0, y = 0;
    SDL_GetWindowPosition(sdlWindow(), &x, &y);
    EXPECT_TRUE(x >= 0 && y >= 0 && x + 608 <= 1024 && y + 728 <= 768)
        << "the window stays on the display, at " << x << ", " << y;
    // The player's own resize still counts.
    SDL_SetWindowSize(sdlWindow(), 400, 500);
    pump();
    EXPECT_EQ(heard.scales, std::vector<int>{1});
    EXPECT_EQ(window.scale(), 1);
    EXPECT_EQ(err.str(), "");
}

TEST_F(WindowTest, TheLargestScaleKeepsToTheStartsMaximum) {
    open(1, 1);
    EXPECT_EQ(window.largestScale(), 1);
    EXPECT_TRUE(window.setScale(2));
    pump();
    EXPECT_EQ(size(), atScale(1));
    EXPECT_EQ(window.scale(), 1);
}

TEST_F(WindowTest, AScaleSetInFullscreenIsTheWindowsWhenItComesBack) {
    open(2);
    ASSERT_TRUE(window.setFullscreen(true)) << err.str();
    pump();
    ASSERT_EQ(size(), std::make_pair(1024, 768));
    EXPECT_TRUE(window.setScale(1));
    pump();
    EXPECT_EQ(size(), std::make_pair(1024, 768)) << "fullscreen stays fullscreen";
    EXPECT_EQ(window.scale(), 1);
    ASSERT_TRUE(window.setFullscreen(false)) << err.str();
    pump();
    EXPECT_EQ(size(), atScale(1));
    EXPECT_EQ(window.scale(), 1);
    EXPECT_EQ(heard.scales, std::vector<int>{});
    // And once it is there, the player's resizes count again.
    SDL_SetWindowSize(sdlWindow(), 700, 800);
    pump();
    EXPECT_EQ(heard.scales, std::vector<int>{2});
}

TEST_F(WindowTest, SetFitDrawsTheFullscreenPictureAgainAtOnce) {
    open(1);
    ASSERT_TRUE(window.setFullscreen(true)) << err.str();
    pump();
    // Sharp, the picture fills the height: 641 columns from 191; whole, scale 2 from 208.
    const Rgb black{0, 0, 0};
    EXPECT_EQ(shown(200, 384), colour);
    window.setFit(FitMode::whole);
    EXPECT_EQ(shown(200, 384), black);
    EXPECT_EQ(shown(210, 384), colour);
    window.setFit(FitMode::sharp);
    EXPECT_EQ(shown(200, 384), colour);
    EXPECT_EQ(shown(190, 384), black);
    // A window of the player's size keeps the whole-number scale whatever the fit.
    ASSERT_TRUE(window.setFullscreen(false));
    SDL_SetWindowSize(sdlWindow(), 1024, 768);
    pump();
    window.setFit(FitMode::sharp);
    EXPECT_EQ(shown(200, 384), black);
    EXPECT_EQ(shown(210, 384), colour);
}

TEST_F(WindowTest, PadsNamedAndFixedThroughTheWindow) {
    open(1);
    EXPECT_EQ(window.padNames(), std::vector<std::string>{}) << "the pads are not open";
    window.fixPads({"", "Pad A"}); // nothing to fix yet: no harm
    ASSERT_TRUE(window.openPads(heard, {}, {})) << err.str();
    VirtualPad a("Pad A");
    VirtualPad b("Pad B");
    pump();
    EXPECT_EQ(window.padNames(), (std::vector<std::string>{"Pad A", "Pad B"}));
    a.button(SDL_CONTROLLER_BUTTON_A, true);
    pump();
    a.button(SDL_CONTROLLER_BUTTON_A, false);
    pump();
    window.fixPads({"", "pad a"});
    a.button(SDL_CONTROLLER_BUTTON_A, true);
    pump();
    b.button(SDL_CONTROLLER_BUTTON_A, true);
    pump();
    EXPECT_EQ(heard.presses, (std::vector<std::pair<int, Control>>{
                                 {1, Control::bomb}, {2, Control::bomb}, {1, Control::bomb}}));
    b.unplug();
    a.unplug();
    pump();
    window.closePads();
    EXPECT_EQ(window.padNames(), std::vector<std::string>{});
}

TEST_F(WindowTest, NoScaleWithoutAWindow) {
    EXPECT_FALSE(window.setScale(2));
    EXPECT_NE(err.str().find("cannot change the window's scale"), std::string::npos) << err.str();
}

} // namespace
} // namespace quorvane::app
