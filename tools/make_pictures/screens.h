// The full-screen pictures, the bands, the menu frame and the clock's glyph strip.
#pragma once

#include "canvas.h"

#include <string>
#include <vector>

namespace makepictures {

Image menuScreen();
Image helpScreen();
Image headerBand();
Image arenaBackground();
Sprite menuFrame();
Image pauseBand();
Image roundBanners();

// The clock's glyph strip: one glyph after another, each as wide as its advance.
struct ClockGlyph {
    char ch;
    int x;
    int width;
};
struct ClockFont {
    Image strip;
    std::vector<ClockGlyph> glyphs;
};
ClockFont clockFont();
std::string clockFontHeader(const ClockFont& font);

} // namespace makepictures
