// Pictures and the rectangle copy that every drawing step is made of.
//
// A picture is a rectangle of RGB pixels, (0, 0) at the top left. The rectangle copy
// `copyRectangle` puts a source rectangle onto a target in one of three ways (`CopyMode`),
// clipped to both pictures; `drawMasked` draws one cell of a sprite pair transparently.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvane {

// One pixel, packed as 0x00RRGGBB so that the bitwise copy modes work on whole pixels.
using Pixel = std::uint32_t;

struct Rgb {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
    bool operator==(const Rgb&) const = default;
};

constexpr Pixel packRgb(Rgb c) {
    return (Pixel{c.r} << 16) | (Pixel{c.g} << 8) | Pixel{c.b};
}
constexpr Rgb unpackRgb(Pixel p) {
    return Rgb{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
               static_cast<std::uint8_t>(p)};
}

constexpr Rgb white{255, 255, 255};
constexpr Rgb black{0, 0, 0};

class Picture {
  public:
    Picture() = default; // the empty picture: 0 x 0, every copy from or to it changes nothing
    Picture(int width, int height, Rgb fill = white);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }

    Rgb at(int x, int y) const { return unpackRgb(pixels_[index(x, y)]); }
    void set(int x, int y, Rgb c) { pixels_[index(x, y)] = packRgb(c); }
    void fill(Rgb c);

    // Row y of the picture, width() pixels.
    Pixel* row(int y) { return pixels_.data() + index(0, y); }
    const Pixel* row(int y) const { return pixels_.data() + index(0, y); }

    bool operator==(const Picture&) const = default;

  private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<Pixel> pixels_;
};

// How a copied pixel meets the one it lands on, per colour channel.
enum class CopyMode {
    replace,    // target := source
    bitwiseOr,  // target := target OR source
    bitwiseAnd, // target := target AND source
};

// Copies the w x h rectangle at (sx, sy) of source onto target at (tx, ty). A pixel whose
// source position lies outside source, or whose target position lies outside target, is left
// alone; so a source rectangle wholly outside its picture changes nothing. Source and target
// may be the same picture.
void copyRectangle(Picture& target, int tx, int ty, int w, int h, const Picture& source, int sx,
                   int sy, CopyMode mode);

// A colour picture and its mask of the same layout. The mask is white where the sprite is
// opaque and black where it is transparent; the colour picture is white wherever the mask is
// black.
struct SpritePair {
    const Picture& colour;
    const Picture& mask;
};

// One cell of a sprite pair over the target: the mask OR-ed in (white where opaque), then the
// colour picture AND-ed over the same place. Through the transparent pixels the target keeps
// exactly what it had.
void drawMasked(SpritePair pair, int sx, int sy, int w, int h, Picture& target, int tx, int ty);

} // namespace quorvane
