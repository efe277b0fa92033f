// The full-screen pictures, the bands, the menu frame and the clock's glyph strip.
#pragma once

#include "tools/make_pictures/canvas.h"

#include <string>
#include <vector>

namespace makepictures {

Image menuScreen();
Image helpScreen();
// What the menu shows under its entries while player 2 is the computer's: one band per level
// (easy, normal, hard), each opponentLabelHeight rows, drawn at menu row opponentLabelTop.
constexpr int opponentLabelHeight = 34;
constexpr int opponentLabelTop = 212;
Image opponentLabels();
// What the help picture shows at its foot while an online game waits for the other player, in
// place of its way back to the menu: waitingBandHeight rows from row waitingBandTop.
constexpr int waitingBandHeight = 58;
constexpr int waitingBandTop = 306;
Image waitingBand();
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
