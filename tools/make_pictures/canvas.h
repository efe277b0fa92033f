// A plain RGB picture with the few drawing operations the picture generator needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace makepictures {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(Rgb, Rgb) = default;
};

inline constexpr Rgb white{255, 255, 255};
inline constexpr Rgb black{0, 0, 0};

// Mixes a toward b by t (0 gives a, 1 gives b).
Rgb mix(Rgb a, Rgb b, double t);

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels; // row by row from the top

    Image() = default;
    Image(int w, int h, Rgb fill = white);

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    Rgb& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    void set(int x, int y, Rgb c) {
        if (inside(x, y)) {
            at(x, y) = c;
        }
    }
    void fillRect(int x, int y, int w, int h, Rgb c);
    // Copies all of src with its top-left corner at (x, y), clipped.
    void paste(const Image& src, int x, int y);
    // Copies the src rectangle (sx, sy, w, h) to (x, y), clipped.
    void paste(const Image& src, int sx, int sy, int w, int h, int x, int y);
    Image crop(int x, int y, int w, int h) const;
};

// A sprite: its colour picture and its mask (white where opaque, black where transparent).
// The colour picture is white wherever the mask is black.
struct Sprite {
    Image colour;
    Image mask;

    Sprite() = default;
    Sprite(int w, int h) : colour(w, h, white), mask(w, h, black) {}
    int width() const { return colour.width; }
    int height() const { return colour.height; }
    bool opaque(int x, int y) const { return mask.inside(x, y) && mask.at(x, y) == white; }
    void put(int x, int y, Rgb c); // an opaque pixel, clipped
    void clear(int x, int y);      // a transparent pixel, clipped
    // Draws src over this sprite with its top-left corner at (x, y); src's transparent pixels
    // leave this sprite as it was.
    void over(const Sprite& src, int x, int y);
};

// Draws a sprite over an opaque picture (only its opaque pixels).
void drawSprite(Image& target, const Sprite& s, int x, int y);

// Nearest-neighbour enlargement by a whole factor.
Image scaled(const Image& src, int factor);
Sprite scaled(const Sprite& src, int factor);
// Left-right mirror image. With keepFirstColumn, column 0 stays where it is and the rest are
// mirrored about the middle of columns 1 to width-1 (the player cells are centred there).
Sprite mirrored(const Sprite& src, bool keepFirstColumn = false);

// A pixel map: rows of characters, each standing for the colour the palette gives it;
// '.' is transparent.
struct PaletteEntry {
    char key;
    Rgb colour;
};
using Palette = std::vector<PaletteEntry>;
using PixelMap = std::vector<std::string>;

// Builds a sprite from a pixel map; throws on a character the palette lacks or ragged rows.
Sprite fromMap(const PixelMap& map, const Palette& palette, const char* what);

} // namespace makepictures
