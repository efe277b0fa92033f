// The round clock's text: its characters, and the glyph strip it is drawn with.
#pragma once

#include "presentation/picture.h"
#include "presentation/pictures.h"

#include <array>
#include <string>

namespace quorvane {

// The characters the clock can show, in the order of ClockFont::glyphs.
inline constexpr char clockCharacters[] = " 0123456789:-";
inline constexpr int clockGlyphCount = 13;

// A glyph's cell in the strip: columns x to x + advance - 1, the strip's full height.
struct ClockGlyph {
    int x;
    int advance;
};

// White digits pre-drawn on the clock box's colour: each glyph's cell is opaque, so drawing
// a text also fills its box.
struct ClockFont {
    Picture strip;
    std::array<ClockGlyph, clockGlyphCount> glyphs{};

    // The glyph of a clock character; nullptr for any other character.
    const ClockGlyph* glyph(char c) const;
    // The width of a text drawn with these glyphs.
    int width(const char* text, int length) const;
};

// The clock text: a blank, the minutes in decimal, a colon, a "0" when the seconds are below
// 10, the seconds in decimal, and a blank. Returns its length; the buffer is not terminated.
inline constexpr int clockTextCapacity = 32;
int clockText(int minutes, int seconds, char (&text)[clockTextCapacity]);

// The game's clock font: the embedded strip `clockfont` and its glyph table.
ClockFont loadClockFont(const PictureFinder& find, const BitmapDecoder& decode);

} // namespace quorvane
