#include "clock_text.h"

namespace quorvane {

// Interim table until the glyph table of the strip is generated alongside it: the strip is
// read as thirteen cells of equal width, in the order of clockCharacters.
ClockFont loadClockFont(const PictureFinder& find) {
    ClockFont font;
    font.strip = loadPicture(find, "clockfont");
    const int cell = font.strip.width() / clockGlyphCount;
    for (int i = 0; i < clockGlyphCount; ++i)
        font.glyphs[static_cast<std::size_t>(i)] = ClockGlyph{i * cell, cell};
    return font;
}

} // namespace quorvane
