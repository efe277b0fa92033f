// Whole-number scales: the window's at start, and the picture's in a window of any size.
#include "platform/window_fit.h"

#include <gtest/gtest.h>

namespace quorvane::app {
namespace {

constexpr int W = 304, H = 364;

TEST(WindowFit, TheLargestScaleThatFitsTheDisplay) {
    struct Case {
        int width, height, scale;
    };
    const Case cases[] = {
        {1920, 1080, 2},  {1920, 1092, 3}, {1920, 1091, 2}, {3840, 2160, 5}, {1024, 768, 2},
        {800, 600, 1},    {640, 480, 1},   {320, 200, 1},   {0, 0, 1},       {7680, 4320, 8},
        {15360, 8640, 8}, {911, 4000, 2},  {912, 4000, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fittingScale(c.width, c.height, W, H, 8), c.scale) << c.width << "x" << c.height;
}

TEST(WindowFit, AnAskedScaleIsLoweredToFit) {
    struct Case {
        std::optional<int> asked;
        int fitting;
        int scale;
        bool lowered;
    };
    const Case cases[] = {
        {std::nullopt, 2, 2, false},
        {1, 2, 1, false},
        {2, 2, 2, false},
        {3, 2, 2, true},
        {8, 1, 1, true},
        {std::nullopt, 1, 1, false},
    };
    for (const Case& c : cases) {
        const ScaleChoice got = chooseScale(c.asked, c.fitting);
        EXPECT_EQ(got.scale, c.scale) << c.asked.value_or(0) << " in " << c.fitting;
        EXPECT_EQ(got.lowered, c.lowered) << c.asked.value_or(0) << " in " << c.fitting;
    }
}

TEST(WindowFit, ThePictureIsCentredAtAWholeScale) {
    struct Case {
        int width, height;
        Placement placed;
    };
    const Case cases[] = {
        {W, H, {0, 0, W, H, 1}},
        {2 * W, 2 * H, {0, 0, 2 * W, 2 * H, 2}},
        {2 * W + 1, 2 * H + 1, {0, 0, 2 * W, 2 * H, 2}},
        {1920, 1080, {(1920 - 2 * W) / 2, (1080 - 2 * H) / 2, 2 * W, 2 * H, 2}},
        {1000, 2000, {(1000 - 3 * W) / 2, (2000 - 3 * H) / 2, 3 * W, 3 * H, 3}},
        {3840, 2160, {(3840 - 5 * W) / 2, (2160 - 5 * H) / 2, 5 * W, 5 * H, 5}},
        {W + 100, H, {50, 0, W, H, 1}},
        {W - 4, H - 10, {-2, -5, W, H, 1}}, // never below 1: cut evenly
    };
    for (const Case& c : cases)
        EXPECT_EQ(placePicture(c.width, c.height, W, H), c.placed) << c.width << "x" << c.height;
}

// The sharp fit fills the output's height (or width) with the picture's shape, from an
// enlargement one whole number above the largest that fits; the whole fit is placePicture's.
TEST(WindowFit, TheSharpFitFillsTheOutputFromTheNextWholeScale) {
    struct Case {
        int width, height;
        FitMode mode;
        SharpPlacement fit;
    };
    const Case cases[] = {
        // 1920x1080: whole scale 2 (608x728) in a black frame; sharp: drawn at 3, shrunk to
        // 901x1080 (304 * 1080 / 364 = 901.98, the width rounded down).
        {1920,
         1080,
         FitMode::whole,
         {{(1920 - 2 * W) / 2, (1080 - 2 * H) / 2, 2 * W, 2 * H, 2}, 2, false}},
        {1920, 1080, FitMode::sharp, {{(1920 - 901) / 2, 0, 901, 1080, 2}, 3, true}},
        // A wide-enough tall output: the width limits.
        {1000, 2000, FitMode::sharp, {{0, (2000 - 1197) / 2, 1000, 1197, 3}, 4, true}},
        // Exactly twice the picture: nothing to smooth.
        {2 * W, 2 * H, FitMode::sharp, {{0, 0, 2 * W, 2 * H, 2}, 2, false}},
        // A window of the picture's own shape at a whole scale: the same.
        {3 * W, 3 * H, FitMode::sharp, {{0, 0, 3 * W, 3 * H, 3}, 3, false}},
        // Smaller than the picture itself: shrunk to fit whole, not cut.
        {W / 2, H, FitMode::sharp, {{0, (H - H / 2) / 2, W / 2, H / 2, 1}, 1, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitPicture(c.width, c.height, W, H, c.mode), c.fit)
            << c.width << "x" << c.height << (c.mode == FitMode::sharp ? " sharp" : " whole");
}

} // namespace
} // namespace quorvane::app
