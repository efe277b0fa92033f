// Whole-number scales for the picture: the window's scale that fits the display, and where
// the picture goes in a window (or a screen) of any size. Free of SDL.
#pragma once

#include <optional>
#include <string>

namespace quorvane::app {

// The largest whole number s, from 1 to maxScale, at which a window of s times the picture's
// size fits the area (the display's usable part).
int fittingScale(int areaWidth, int areaHeight, int imageWidth, int imageHeight, int maxScale);

// The window's scale: the one asked for (the command line, else the settings), lowered to
// the fitting scale when it is larger; without one, the fitting scale. `lowered` says so.
struct ScaleChoice {
    int scale;
    bool lowered;
};
ScaleChoice chooseScale(std::optional<int> asked, int fitting);

// Where the picture goes in an output of the given pixels: the largest whole-number scale at
// which it fits (at least 1), centred; the rest stays black.
struct Placement {
    int x, y, width, height;
    int scale;
    bool operator==(const Placement&) const = default;
};
Placement placePicture(int outputWidth, int outputHeight, int imageWidth, int imageHeight);

// How the picture fills an output larger than its whole-number enlargement (fullscreen, a
// maximised window): `whole` keeps the largest whole-number scale in a black frame; `sharp`
// enlarges by the next whole number with every pixel a square block, then shrinks that
// smoothly to the largest size that fits, so the picture fills the output's height (or
// width) and stays crisp.
enum class FitMode { sharp, whole };

// Where the picture goes, and how: `enlarged` is the whole-number scale the picture is first
// drawn at, block by block; `placed` is the output's rectangle that enlargement is shrunk
// into (smoothly when its size differs, `smooth`). With `whole`, or when the whole-number
// enlargement fills the output already, `placed` is placePicture's and nothing is smoothed.
struct SharpPlacement {
    Placement placed;
    int enlarged;
    bool smooth;
    bool operator==(const SharpPlacement&) const = default;
};
SharpPlacement fitPicture(int outputWidth, int outputHeight, int imageWidth, int imageHeight,
                          FitMode mode);

} // namespace quorvane::app
