#include "assets/clock_font.h"

#include "presentation/clock_text.h"

namespace quorvane {

ClockFont loadClockFont(const PictureFinder& find, const BitmapDecoder& decode) {
    ClockFont font;
    font.strip = loadPicture(find, decode, "clockfont");
    for (int i = 0; i < clockGlyphCount; ++i) {
        const assets::clockfont::Glyph* g = assets::clockfont::find(clockCharacters[i]);
        if (g == nullptr)
            throw PictureError(std::string("the clock font has no glyph for '") +
                               clockCharacters[i] + "'");
        font.glyphs[static_cast<std::size_t>(i)] = ClockGlyph{g->x, g->width};
    }
    // Glyphs are drawn the strip's full height; the table and the strip are made together.
    if (font.strip.height() != assets::clockfont::height)
        throw PictureError("the clock font's strip does not match its glyph table");
    return font;
}

} // namespace quorvane
