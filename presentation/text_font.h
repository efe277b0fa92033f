// The game's words drawn at run time: a glyph strip of grey-level coverage (made by
// tools/make_pictures with its table, assets/text_font.h), laid onto a picture in any colour.
// Every character of both languages' words has a glyph, in a regular and a bold face; one
// that has none is drawn as '?'.
#pragma once

#include "presentation/picture.h"
#include "presentation/pictures.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

enum class Face { regular, bold };

// The characters of UTF-8 text; a byte that does not begin a well-formed character (a stray
// continuation byte, a sequence cut short, an overlong or surrogate form) becomes U+FFFD.
std::u32string decodeUtf8(std::string_view text);

class TextFont {
  public:
    // The embedded strip `textfont` and its table. Throws PictureError when they do not match.
    static TextFont load(const PictureFinder& find, const BitmapDecoder& decode);

    int lineHeight() const { return lineHeight_; }
    // The glyph's baseline below the line's top.
    int ascent() const { return ascent_; }
    bool has(char32_t c) const;
    // How far the pen moves over the text.
    int width(std::string_view utf8, Face face = Face::regular) const;
    // Lays the text onto target, its line's top at y and the pen starting at x, blending the
    // colour by each glyph's coverage; clipped to the target. Returns the width drawn.
    int draw(Picture& target, int x, int y, std::string_view utf8, Rgb colour,
             Face face = Face::regular) const;

  private:
    struct Glyph {
        char32_t codepoint;
        int x, width, advance;
    };
    // The character's glyph, or nothing; glyph() falls back on '?'.
    const Glyph* find(char32_t c, Face face) const;
    const Glyph& glyph(char32_t c, Face face) const;

    Picture strip_;
    int lineHeight_ = 0;
    int ascent_ = 0;
    std::vector<Glyph> glyphs_[2]; // by face, sorted by codepoint
};

} // namespace quorvane
