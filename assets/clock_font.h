// Written by tools/make_pictures together with pictures/clockfont.bmp; keep the two
// in step by running the generator (see tools/make_pictures/README.md).
//
// The strip holds the clock's glyphs side by side, white on the header's navy
// (0, 8, 56), DejaVu Sans at 11 pixels. A glyph is the rectangle from (x, 0), width
// wide and height high; drawing text means copying its glyphs one after another.
#pragma once

namespace quorvane::assets::clockfont {

struct Glyph {
    char ch;
    int x;     // left edge in the strip
    int width; // advance: the next glyph starts this far to the right
};

inline constexpr int height = 13;

inline constexpr Glyph glyphs[] = {
    {' ', 0, 4},
    {'0', 4, 7},
    {'1', 11, 7},
    {'2', 18, 7},
    {'3', 25, 7},
    {'4', 32, 7},
    {'5', 39, 7},
    {'6', 46, 7},
    {'7', 53, 7},
    {'8', 60, 7},
    {'9', 67, 7},
    {':', 74, 4},
    {'-', 78, 4},
};

// The glyph of a character, or nullptr when the strip has none.
constexpr const Glyph* find(char ch) {
    for (const Glyph& g : glyphs) {
        if (g.ch == ch) {
            return &g;
        }
    }
    return nullptr;
}

} // namespace quorvane::assets::clockfont
