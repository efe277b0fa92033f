/*
 * Renders every character from a fixed list in a regular and a bold face of one typeface at 12
 * pixels, and packs the glyphs left to right into one grey strip. The regular face fills the upper
 * half and the bold face the lower half. Each glyph's face, cell position, width and advance are
 * recorded in the same order as its pixels. textFontHeader then turns those metrics into C++
 * source, so the header and the strip agree only when both come from one textFont result.
 */
#include "tools/make_pictures/text_font.h"

#include "tools/make_pictures/lettering.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace makepictures {

namespace {

// The characters: printable ASCII, the Russian alphabet with Ё and ё, and the few signs the
// game's words use (dashes, the ellipsis, quotes, arrows, the multiplication sign).
std::vector<std::uint32_t> characters() {
    std::vector<std::uint32_t> out;
    // Each face gets 95 ASCII, 66 Cyrillic and 14 sign code points: 175 glyphs, always in this
    // order.
    for (std::uint32_t c = 0x20; c < 0x7f; ++c)
        out.push_back(c);
    out.push_back(0x401);
    for (std::uint32_t c = 0x410; c < 0x450; ++c)
        out.push_back(c);
    out.push_back(0x451);
    for (std::uint32_t c : {0xab, 0xb7, 0xbb, 0xd7, 0x2013, 0x2014, 0x2026, 0x2116, 0x2190, 0x2191,
                            0x2192, 0x2193, 0x25ba, 0x25c4})
        out.push_back(c);
    return out;
}

// Handles at most three bytes, which covers the list, since every code point is below 0x10000. For
// example, 0x410 becomes 0xD0 0x90.
std::string utf8(std::uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xc0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        s += static_cast<char>(0xe0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        s += static_cast<char>(0x80 | (cp & 0x3f));
    }
    return s;
}

// Coverage in 16 levels, so that the strip keeps to a small palette.
std::uint8_t level(std::uint8_t coverage) {
    // Rounds to the nearest multiple of 17, so the result is one of 16 greys from 0 to 255. For
    // example, 100 gives 108 / 17 = 6, then 6 * 17 = 102, and 255 stays 255.
    return static_cast<std::uint8_t>((coverage + 8) / 17 * 17);
}

} // namespace

TextFont textFont() {
    const Font regular("DejaVuSans.ttf", 12);
    const Font bold("DejaVuSans-Bold.ttf", 12);
    const Font* faces[2] = {&regular, &bold};
    TextFont out;
    out.lineHeight = std::max(regular.height(), bold.height());
    out.ascent = std::max(regular.ascent(), bold.ascent());
    struct Cell {
        Coverage c;
        int x;
    };
    std::vector<Cell> cells;
    int widths[2] = {0, 0};
    for (int face = 0; face < 2; ++face) {
        for (std::uint32_t cp : characters()) {
            const Font& font = *faces[face];
            // A space has no ink, so it gets empty coverage instead of being rendered.
            Coverage c = cp == ' ' ? Coverage{} : renderLine(font, utf8(cp));
            const int advance = advanceOf(font, cp);
            // The width is at least one column, so an empty glyph such as the space still owns a
            // distinct cell.
            const int width = std::max(c.width, 1);
            out.glyphs.push_back({cp, face, widths[face], width, advance});
            cells.push_back({std::move(c), widths[face]});
            // Each face keeps its own running x, so both halves start at column 0. The strip is as
            // wide as the longer half.
            widths[face] += width;
        }
    }
    out.strip = Image(std::max(widths[0], widths[1]), 2 * out.lineHeight, black);
    // Cells and glyphs were pushed together, so index i refers to the same glyph in both.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Coverage& c = cells[i].c;
        const int top = out.glyphs[i].face * out.lineHeight;
        // Rows below lineHeight are dropped, so a tall glyph cannot bleed into the other face's
        // half.
        for (int y = 0; y < std::min(c.height, out.lineHeight); ++y)
            for (int x = 0; x < c.width; ++x) {
                const std::uint8_t v = level(c.at(x, y));
                out.strip.set(cells[i].x + x, top + y, Rgb{v, v, v});
            }
    }
    return out;
}

std::string textFontHeader(const TextFont& font) {
    std::ostringstream out;
    out << "// Written by tools/make_pictures together with pictures/textfont.bmp; keep the two\n"
           "// in step by running the generator (see tools/make_pictures/README.md).\n"
           "//\n"
           "// The strip holds every character of the game's words in DejaVu Sans at 12 pixels:\n"
           "// the regular face in its upper half, the bold one in its lower half, each as high "
           "as\n"
           "// lineHeight. A pixel's grey level is the glyph's coverage there (0 none, 255 full).\n"
           "#pragma once\n\n"
           "namespace quorvane::assets::textfont {\n\n"
           "struct Glyph {\n"
           "    char32_t codepoint;\n"
           "    int face;    // 0 regular, 1 bold\n"
           "    int x;       // left edge of the cell in the strip\n"
           "    int width;   // the cell's width\n"
           "    int advance; // the pen moves this far after the character\n"
           "};\n\n"
           "inline constexpr int lineHeight = "
        << font.lineHeight << ";\ninline constexpr int ascent = " << font.ascent
        << ";\n\ninline constexpr Glyph glyphs[] = {\n";
    for (const TextGlyph& g : font.glyphs)
        out << "    {0x" << std::hex << g.codepoint << std::dec << ", " << g.face << ", " << g.x
            << ", " << g.width << ", " << g.advance << "},\n";
    out << "};\n\n} // namespace quorvane::assets::textfont\n";
    return out.str();
}

} // namespace makepictures
