// A stand-in picture set for the drawing tests: every picture of the catalogue at its real
// size (those with words also in English, "MENU_en"), filled with seeded noise so that a tile taken
// from the wrong place never matches by chance, sprite pairs that keep the mask rule, and a small
// clock font. The pictures go through real bitmap bytes, so the tests exercise the decoder as the
// game does.
#pragma once

#include "presentation/clock_text.h"
#include "presentation/picture.h"
#include "presentation/pictures.h"

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// How a picture shows in a failed expectation: its size and a digest of its pixels.
void PrintTo(const Picture& picture, std::ostream* out);

} // namespace quorvane

namespace quorvane::test {

// The bytes of a 24-bit or an 8-bit (palette) Windows bitmap holding the picture. An 8-bit
// bitmap can hold at most 256 colours.
std::vector<unsigned char> encodeBitmap24(const Picture& picture);
std::vector<unsigned char> encodeBitmap8(const Picture& picture);

// A picture of seeded noise; `mask` gives pure black and white only.
Picture noise(int width, int height, unsigned seed);
Picture noiseMask(int width, int height, unsigned seed);
// The colour picture of a sprite pair: white where the mask is black, noise where it is white
// (with some opaque white pixels among them).
Picture spriteColour(const Picture& mask, unsigned seed);

struct FixtureArt {
    FixtureArt();

    // The pictures by their catalogue names, as they were before encoding.
    std::map<std::string, Picture> pictures;
    std::map<std::string, std::vector<unsigned char>> files; // keys in lower case
    std::map<std::string, int> lookups;                      // how often each name was asked for
    ClockFont font;                                          // glyph table of the "clockfont" strip

    const Picture& operator[](const std::string& name) const { return pictures.at(name); }
    // Finds a picture without regard to case and counts the look-up.
    PictureFinder finder();
    static std::string lowerCase(std::string_view name);
};

// The clock font's box colour in the fixture strip.
constexpr Rgb fixtureBox{0, 8, 56};

// What a sprite pair looks like over a background, pixel by pixel: the colour picture where
// the mask is white, the background elsewhere.
void overlaySprite(Picture& target, const Picture& colour, const Picture& mask, int sx, int sy,
                   int w, int h, int tx, int ty);

// The w x h block of a picture at (x, y), pixels outside it as black.
Picture crop(const Picture& picture, int x, int y, int w, int h);

} // namespace quorvane::test
