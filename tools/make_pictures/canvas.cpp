/*
 * Implements the drawing operations of Image and Sprite. Image writes go through set, which drops
 * points outside the picture, so fills, pastes and sprite drawing clip silently. A Sprite keeps
 * its colour picture and its mask in step. put marks a pixel opaque; clear makes it transparent
 * and resets its colour to white. fromMap builds sprites from character maps, and scaled and
 * mirrored derive new sprites from existing ones, always treating both pictures together.
 */
#include "tools/make_pictures/canvas.h"

#include <cmath>
#include <stdexcept>

namespace makepictures {

Rgb mix(Rgb a, Rgb b, double t) {
    auto one = [t](int x, int y) {
        // Rounds to the nearest value: mixing 0 toward 255 by 0.5 gives 127.5, which becomes 128.
        return static_cast<std::uint8_t>(std::lround(x + (y - x) * t));
    };
    return {one(a.r, b.r), one(a.g, b.g), one(a.b, b.b)};
}

Image::Image(int w, int h, Rgb fill)
    : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}

void Image::fillRect(int x, int y, int w, int h, Rgb c) {
    for (int j = y; j < y + h; ++j) {
        for (int i = x; i < x + w; ++i) {
            set(i, j, c);
        }
    }
}

void Image::paste(const Image& src, int x, int y) {
    paste(src, 0, 0, src.width, src.height, x, y);
}

void Image::paste(const Image& src, int sx, int sy, int w, int h, int x, int y) {
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            // Source pixels outside src are skipped, and target pixels outside this picture are
            // dropped by set.
            if (src.inside(sx + i, sy + j)) {
                set(x + i, y + j, src.at(sx + i, sy + j));
            }
        }
    }
}

Image Image::crop(int x, int y, int w, int h) const {
    // The new picture starts white, so any part of the rectangle outside this picture stays white.
    Image out(w, h);
    out.paste(*this, x, y, w, h, 0, 0);
    return out;
}

void Sprite::put(int x, int y, Rgb c) {
    // Only the colour picture is bounds-checked; the mask is taken to be the same size.
    if (colour.inside(x, y)) {
        colour.at(x, y) = c;
        mask.at(x, y) = white;
    }
}

void Sprite::clear(int x, int y) {
    if (colour.inside(x, y)) {
        colour.at(x, y) = white;
        mask.at(x, y) = black;
    }
}

void Sprite::over(const Sprite& src, int x, int y) {
    for (int j = 0; j < src.height(); ++j) {
        for (int i = 0; i < src.width(); ++i) {
            if (src.opaque(i, j)) {
                // Goes through put, so the copied pixel is clipped and marked opaque here.
                put(x + i, y + j, src.colour.at(i, j));
            }
        }
    }
}

void drawSprite(Image& target, const Sprite& s, int x, int y) {
    for (int j = 0; j < s.height(); ++j) {
        for (int i = 0; i < s.width(); ++i) {
            if (s.opaque(i, j)) {
                target.set(x + i, y + j, s.colour.at(i, j));
            }
        }
    }
}

Image scaled(const Image& src, int factor) {
    Image out(src.width * factor, src.height * factor);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // Integer division repeats each source pixel: with factor 3, output columns 0 to 2 all
            // read column 0.
            out.at(x, y) = src.at(x / factor, y / factor);
        }
    }
    return out;
}

Sprite scaled(const Sprite& src, int factor) {
    Sprite out;
    out.colour = scaled(src.colour, factor);
    out.mask = scaled(src.mask, factor);
    return out;
}

Sprite mirrored(const Sprite& src, bool keepFirstColumn) {
    Sprite out(src.width(), src.height());
    for (int y = 0; y < src.height(); ++y) {
        for (int x = 0; x < src.width(); ++x) {
            int from = src.width() - 1 - x;
            if (keepFirstColumn) {
                // With width 5, columns 1 to 4 read columns 4, 3, 2 and 1, while column 0 reads
                // itself.
                from = x == 0 ? 0 : src.width() - x;
            }
            out.colour.at(x, y) = src.colour.at(from, y);
            out.mask.at(x, y) = src.mask.at(from, y);
        }
    }
    return out;
}

Sprite fromMap(const PixelMap& map, const Palette& palette, const char* what) {
    if (map.empty()) {
        throw std::runtime_error(std::string("empty pixel map: ") + what);
    }
    // The width comes from the first row, and every row is checked against it.
    const int w = static_cast<int>(map[0].size());
    const int h = static_cast<int>(map.size());
    Sprite s(w, h);
    for (int y = 0; y < h; ++y) {
        if (static_cast<int>(map[y].size()) != w) {
            throw std::runtime_error(std::string("ragged pixel map: ") + what + " row " +
                                     std::to_string(y));
        }
        for (int x = 0; x < w; ++x) {
            const char key = map[y][x];
            if (key == '.') {
                // The pixel is left as built, and a new Sprite starts fully transparent.
                continue;
            }
            bool found = false;
            for (const PaletteEntry& e : palette) {
                // If a key appears twice in the palette, the first matching entry wins.
                if (e.key == key) {
                    s.put(x, y, e.colour);
                    found = true;
                    break;
                }
            }
            if (!found) {
                throw std::runtime_error(std::string("pixel map ") + what + " uses '" + key +
                                         "', which its palette lacks");
            }
        }
    }
    return s;
}

} // namespace makepictures
