// The game's text font: every character its words use, in a regular and a bold face, as a
// strip of grey-level coverage the game lays onto its pictures in any colour at run time.
#pragma once

#include "tools/make_pictures/canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace makepictures {

struct TextGlyph {
    std::uint32_t codepoint;
    int face;    // 0 regular, 1 bold: the strip's upper or lower half
    int x;       // left edge of its cell in the strip
    int width;   // the cell's width
    int advance; // the pen moves this far after it
};

struct TextFont {
    Image strip; // grey: each pixel's level is the glyph's coverage there
    int lineHeight = 0;
    int ascent = 0;
    std::vector<TextGlyph> glyphs;
};

TextFont textFont();
std::string textFontHeader(const TextFont& font);

} // namespace makepictures
