/*
 * Encodes pictures as BMP byte vectors in memory and writes them to disk. Every encoder starts
 * from headers, which fills the 14-byte file header and the 40-byte information header in
 * little-endian order. Rows are then written from the bottom up, each padded to the size rowSize
 * gives. The 8-bit encoder first counts colours to build a palette, then maps each pixel to a
 * palette index; the 24- and 32-bit encoders write colour bytes directly. writeFile saves whatever
 * bytes it is given.
 */
#include "tools/make_pictures/bmp.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <stdexcept>

namespace makepictures {

namespace {

void put16(std::vector<unsigned char>& out, unsigned v) {
    out.push_back(static_cast<unsigned char>(v & 0xff));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}

// Low half first, so 0x12345678 is written as 78 56 34 12.
void put32(std::vector<unsigned char>& out, unsigned v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// File header (14 bytes) and information header (40 bytes).
std::vector<unsigned char> headers(int w, int h, int bits, unsigned paletteEntries,
                                   unsigned rowBytes) {
    // Pixel data begins after both headers and the palette's 4 bytes per entry; with 256 entries
    // that is 14 + 40 + 1024 = 1078.
    const unsigned offset = 14 + 40 + paletteEntries * 4;
    const unsigned imageBytes = rowBytes * static_cast<unsigned>(h);
    std::vector<unsigned char> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + imageBytes);
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, static_cast<unsigned>(w));
    put32(out, static_cast<unsigned>(h)); // positive height: rows bottom-up
    put16(out, 1);                        // planes
    put16(out, static_cast<unsigned>(bits));
    put32(out, 0); // BI_RGB, uncompressed
    put32(out, imageBytes);
    // The field is in pixels per metre: 72 / 0.0254 is about 2835.
    put32(out, 2835); // 72 dots per inch
    put32(out, 2835);
    put32(out, paletteEntries);
    // Zero important colours means that all colours are important.
    put32(out, 0);
    return out;
}

unsigned rowSize(int w, int bits) {
    // Bits are rounded up to whole 32-bit words: 5 pixels at 24 bits is 120 bits, and (120 + 31) /
    // 32 = 4 words, which is 16 bytes, so the row gets one byte of padding.
    return (static_cast<unsigned>(w * bits) + 31) / 32 * 4;
}

std::uint32_t key(Rgb c) {
    return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

int distance(Rgb a, Rgb b) {
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    // A weighted squared difference in which green counts most and blue least.
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

} // namespace

std::vector<unsigned char> encodeBmp8(const Image& image) {
    std::map<std::uint32_t, std::size_t> counts;
    for (Rgb c : image.pixels) {
        ++counts[key(c)];
    }
    // Most frequent first; ties by colour value so the output never depends on map order.
    std::vector<std::pair<std::uint32_t, std::size_t>> byCount(counts.begin(), counts.end());
    // The map iterates in ascending key order, and stable_sort keeps that order among colours with
    // equal counts.
    std::stable_sort(byCount.begin(), byCount.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    // Cut to 256 so that every index fits in an unsigned char.
    if (byCount.size() > 256) {
        byCount.resize(256);
    }
    std::vector<Rgb> palette;
    std::map<std::uint32_t, unsigned char> index;
    for (const auto& [k, n] : byCount) {
        index[k] = static_cast<unsigned char>(palette.size());
        palette.push_back(Rgb{static_cast<std::uint8_t>(k >> 16),
                              static_cast<std::uint8_t>((k >> 8) & 0xff),
                              static_cast<std::uint8_t>(k & 0xff)});
    }
    // A colour outside the palette is matched on first sight and the result is stored in index, so
    // each such colour is searched only once.
    auto lookup = [&](Rgb c) -> unsigned char {
        auto it = index.find(key(c));
        if (it != index.end()) {
            return it->second;
        }
        std::size_t best = 0;
        for (std::size_t i = 1; i < palette.size(); ++i) {
            // The strict comparison keeps the earlier, more frequent entry on a tie.
            if (distance(c, palette[i]) < distance(c, palette[best])) {
                best = i;
            }
        }
        index[key(c)] = static_cast<unsigned char>(best);
        return static_cast<unsigned char>(best);
    };

    const unsigned row = rowSize(image.width, 8);
    std::vector<unsigned char> out = headers(image.width, image.height, 8, 256, row);
    // All 256 slots are written even when fewer colours exist; unused slots are black, and each
    // entry is blue, green, red and a zero byte.
    for (std::size_t i = 0; i < 256; ++i) {
        const Rgb c = i < palette.size() ? palette[i] : black;
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            out.push_back(lookup(image.at(x, y)));
        }
        // Pads the row from width bytes up to row bytes.
        out.resize(out.size() + (row - static_cast<unsigned>(image.width)), 0);
    }
    return out;
}

std::vector<unsigned char> encodeBmp24(const Image& image) {
    const unsigned row = rowSize(image.width, 24);
    std::vector<unsigned char> out = headers(image.width, image.height, 24, 0, row);
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgb c = image.at(x, y);
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
        // Pads the row from three bytes per pixel up to row bytes.
        out.resize(out.size() + (row - static_cast<unsigned>(image.width) * 3), 0);
    }
    return out;
}

std::vector<unsigned char> encodeBmp32(const Sprite& sprite) {
    const unsigned row = rowSize(sprite.width(), 32);
    std::vector<unsigned char> out = headers(sprite.width(), sprite.height(), 32, 0, row);
    // Each pixel takes four bytes, so these rows never need padding.
    for (int y = sprite.height() - 1; y >= 0; --y) {
        for (int x = 0; x < sprite.width(); ++x) {
            const bool on = sprite.opaque(x, y);
            // Transparent pixels are stored as black with alpha 0.
            const Rgb c = on ? sprite.colour.at(x, y) : black;
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
            out.push_back(on ? 255 : 0);
        }
    }
    return out;
}

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Checked once after writing: a file that failed to open also leaves the stream failed, so
    // both cases throw.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace makepictures
