/*
 * Turns UTF-8 text into code points and lays each one's glyph from a single strip picture onto a
 * target picture. load() checks the strip against the asset table, splits the glyphs by face into
 * two vectors sorted by code point, and requires a '?' in each face. find() searches those vectors
 * by binary search, and glyph() falls back on '?'. width() and draw() both walk the decoded text
 * and add up each glyph's advance. The strip holds the regular face in its upper lineHeight rows
 * and the bold face in the lower ones, with coverage in the red channel.
 */
#include "presentation/text_font.h"

#include "assets/text_font.h"

#include <algorithm>

namespace quorvane {

// The lead byte gives how many continuation bytes follow, the bits it keeps and the smallest value
// that length may carry. Leads 0xc0, 0xc1 and 0xf5 up reach the last branch and are replaced at
// once.
std::u32string decodeUtf8(std::string_view text) {
    constexpr char32_t replacement = 0xfffd;
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        const unsigned char lead = byte(i);
        int extra = 0;
        char32_t c = lead;
        // A decoded value below `least` is an overlong form: E0 80 80 gives 0, below 0x800, so it
        // becomes U+FFFD.
        char32_t least = 0;
        if (lead < 0x80) {
            extra = 0;
        } else if (lead >= 0xc2 && lead < 0xe0) {
            extra = 1, c = lead & 0x1f, least = 0x80;
        } else if (lead >= 0xe0 && lead < 0xf0) {
            extra = 2, c = lead & 0x0f, least = 0x800;
        } else if (lead >= 0xf0 && lead < 0xf5) {
            extra = 3, c = lead & 0x07, least = 0x10000;
        } else {
            out += replacement; // a continuation byte or a lead no character starts with
            ++i;
            continue;
        }
        // k counts the bytes taken, the lead included. The loop stops at a missing or
        // non-continuation byte without taking it, so that byte is decoded afresh: "\xC3A" gives
        // one U+FFFD, then 'A'.
        std::size_t k = 1;
        for (; k <= static_cast<std::size_t>(extra); ++k) {
            if (i + k >= text.size() || (byte(i + k) & 0xc0) != 0x80)
                break;
            c = (c << 6) | (byte(i + k) & 0x3f);
        }
        // Rejects a sequence cut short, an overlong form, the surrogate range and anything past
        // U+10FFFF: F4 90 80 80 builds 0x110000 and is replaced.
        if (k <= static_cast<std::size_t>(extra) || c < least || c > 0x10ffff ||
            (c >= 0xd800 && c < 0xe000)) {
            out += replacement;
            i += k; // the lead and the continuation bytes it took
            continue;
        }
        out += c;
        i += k;
    }
    return out;
}

// The strip must be exactly two line heights tall, and each glyph must have face 0 or 1 and
// columns inside the strip, or PictureError is thrown. The sort makes find()'s binary search hold
// whatever order the table is in.
TextFont TextFont::load(const PictureFinder& find, const BitmapDecoder& decode) {
    TextFont font;
    font.strip_ = loadPicture(find, decode, "textfont");
    font.lineHeight_ = assets::textfont::lineHeight;
    font.ascent_ = assets::textfont::ascent;
    if (font.strip_.height() != 2 * font.lineHeight_)
        throw PictureError("the text font's strip does not match its glyph table");
    for (const auto& g : assets::textfont::glyphs) {
        if (g.face < 0 || g.face > 1 || g.x < 0 || g.width < 0 ||
            g.x + g.width > font.strip_.width())
            throw PictureError("the text font's strip does not match its glyph table");
        font.glyphs_[g.face].push_back({g.codepoint, g.x, g.width, g.advance});
    }
    for (auto& face : font.glyphs_)
        std::sort(face.begin(), face.end(),
                  [](const Glyph& a, const Glyph& b) { return a.codepoint < b.codepoint; });
    // Both faces need '?' because glyph() dereferences find('?') without checking it.
    if (!font.find(U'?', Face::regular) || !font.find(U'?', Face::bold))
        throw PictureError("the text font has no '?'");
    return font;
}

const TextFont::Glyph* TextFont::find(char32_t c, Face face) const {
    const auto& glyphs = glyphs_[face == Face::bold ? 1 : 0];
    // lower_bound gives the first glyph whose code point is not below c; only an exact match
    // counts.
    const auto it = std::lower_bound(glyphs.begin(), glyphs.end(), c,
                                     [](const Glyph& g, char32_t k) { return g.codepoint < k; });
    return it != glyphs.end() && it->codepoint == c ? &*it : nullptr;
}

bool TextFont::has(char32_t c) const {
    return find(c, Face::regular) != nullptr;
}

const TextFont::Glyph& TextFont::glyph(char32_t c, Face face) const {
    const Glyph* found = find(c, face);
    return found ? *found : *find(U'?', face); // load() made sure of '?'
}

// Sums advances, not glyph widths, so it equals what draw() returns for the same text and face.
int TextFont::width(std::string_view utf8, Face face) const {
    int width = 0;
    for (char32_t c : decodeUtf8(utf8))
        width += glyph(c, face).advance;
    return width;
}

int TextFont::draw(Picture& target, int x, int y, std::string_view utf8, Rgb colour,
                   Face face) const {
    // Bold glyphs sit in the strip's lower half.
    const int top = face == Face::bold ? lineHeight_ : 0;
    int pen = x;
    for (char32_t c : decodeUtf8(utf8)) {
        const Glyph& g = glyph(c, face);
        // Clipping is per pixel, so text may start at a negative x or y and be drawn in part; the
        // pen still moves over glyphs that are clipped entirely.
        for (int row = 0; row < lineHeight_; ++row) {
            const int ty = y + row;
            if (ty < 0 || ty >= target.height())
                continue;
            for (int column = 0; column < g.width; ++column) {
                const int tx = pen + column;
                if (tx < 0 || tx >= target.width())
                    continue;
                // The red channel holds coverage from 0 to 255; zero leaves the target pixel as it
                // was.
                const int a = strip_.at(g.x + column, top + row).r;
                if (a == 0)
                    continue;
                const Rgb under = target.at(tx, ty);
                const auto blend = [a](int back, int front) {
                    // A rounded linear blend: a = 255 gives the colour itself, and white over
                    // black at a = 128 gives (0*127 + 255*128 + 127) / 255 = 128.
                    return static_cast<std::uint8_t>((back * (255 - a) + front * a + 127) / 255);
                };
                target.set(tx, ty,
                           Rgb{blend(under.r, colour.r), blend(under.g, colour.g),
                               blend(under.b, colour.b)});
            }
        }
        pen += g.advance;
    }
    // The distance the pen moved, clipped glyphs included.
    return pen - x;
}

} // namespace quorvane
