// The full-screen pictures, the bands, the menu frame and the clock's glyph strip.
#pragma once

#include "text/language.h"
#include "tools/make_pictures/canvas.h"

#include <string>
#include <vector>

namespace makepictures {

using quorvane::Language;

// The pictures with words are drawn once per language, with the same layout: the game's own
// Russian ones and the English ones, which the game chooses by the language it speaks.
Image menuScreen(Language language);
Image helpScreen(Language language);
// The main menu with every entry (presentation/page_layouts.h says where each stands) and the
// frame round its chosen entry.
Image mainMenuScreen(Language language);
Sprite mainMenuFrame();
// What the help picture shows at its foot while an online game waits for the other player, in
// place of its way back to the menu: waitingBandHeight rows from row waitingBandTop.
constexpr int waitingBandHeight = 58;
constexpr int waitingBandTop = 306;
Image waitingBand(Language language);
Image headerBand();
Image arenaBackground();
Sprite menuFrame();
Image pauseBand(Language language);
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
