/*
 * Builds the picture set the drawing tests load: seeded noise pictures at fixed sizes,
 * black-and-white masks with matching colour pictures, a noise copy for each name in
 * picturesWithWords under the English suffix, and a clock-font strip. FixtureArt's constructor
 * makes all of them into `pictures` and then encodes each through SDL into bitmap bytes, kept in
 * `files` under a lower-case key. finder() serves those bytes by name and counts each request in
 * `lookups`. overlaySprite and crop work out, pixel by pixel, what drawing code should produce, so
 * tests can compare against them.
 */
#include "tests/presentation/fixture.h"

#include <SDL.h>

#include <algorithm>
#include <random>
#include <set>
#include <stdexcept>

namespace quorvane {

// GoogleTest calls this through argument-dependent lookup to show a Picture in a failed
// expectation. A 64-bit xor-then-multiply hash over the packed pixels, row by row, gives two
// pictures of one size that differ a digest that usually differs too.
void PrintTo(const Picture& picture, std::ostream* out) {
    std::uint64_t digest = 1469598103934665603ULL;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            digest ^= packRgb(picture.at(x, y));
            digest *= 1099511628211ULL;
        }
    *out << picture.width() << " x " << picture.height() << " picture, digest " << std::hex
         << digest << std::dec;
}

} // namespace quorvane

namespace quorvane::test {

namespace {

std::vector<unsigned char> save(SDL_Surface* surface) {
    // Holds the header and palette within 4096 bytes, plus 4 bytes a pixel for rows padded to a
    // multiple of 4 at either depth: a 15-wide 24-bit row stores 48 bytes, which is under 60.
    std::vector<unsigned char> buffer(4096 + static_cast<std::size_t>(surface->w) *
                                                 static_cast<std::size_t>(surface->h) * 4);
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    if (rw == nullptr || SDL_SaveBMP_RW(surface, rw, 0) != 0)
        throw std::runtime_error(std::string("cannot encode fixture bitmap: ") + SDL_GetError());
    // Shrinks the buffer to the bytes written, then frees the stream and the surface, which save
    // takes over.
    buffer.resize(static_cast<std::size_t>(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(surface);
    return buffer;
}

} // namespace

std::vector<unsigned char> encodeBitmap24(const Picture& picture) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, picture.width(), picture.height(), 24,
                                                    SDL_PIXELFORMAT_BGR24);
    if (s == nullptr)
        throw std::runtime_error(SDL_GetError());
    for (int y = 0; y < picture.height(); ++y) {
        // Steps rows by the surface's pitch because SDL may pad each row beyond 3 x width; BGR24
        // keeps blue, green and red in memory order.
        auto* row = static_cast<unsigned char*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < picture.width(); ++x) {
            const Rgb c = picture.at(x, y);
            row[3 * x] = c.b;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.r;
        }
    }
    return save(s);
}

std::vector<unsigned char> encodeBitmap8(const Picture& picture) {
    std::vector<Rgb> palette;
    // Gives each new colour the next index in order of first appearance; a 257th distinct colour
    // throws instead of overflowing the index byte.
    auto indexOf = [&](Rgb c) {
        auto it = std::find(palette.begin(), palette.end(), c);
        if (it != palette.end())
            return static_cast<int>(it - palette.begin());
        if (palette.size() == 256)
            throw std::runtime_error("more than 256 colours for an 8-bit bitmap");
        palette.push_back(c);
        return static_cast<int>(palette.size() - 1);
    };
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, picture.width(), picture.height(), 8,
                                                    SDL_PIXELFORMAT_INDEX8);
    if (s == nullptr)
        throw std::runtime_error(SDL_GetError());
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = static_cast<unsigned char*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < picture.width(); ++x)
            row[x] = static_cast<unsigned char>(indexOf(picture.at(x, y)));
    }
    // All 256 entries are set, with unused ones opaque black.
    std::vector<SDL_Color> colours(256, SDL_Color{0, 0, 0, 255});
    for (std::size_t i = 0; i < palette.size(); ++i)
        colours[i] = SDL_Color{palette[i].r, palette[i].g, palette[i].b, 255};
    SDL_SetPaletteColors(s->format->palette, colours.data(), 0, 256);
    return save(s);
}

Picture noise(int width, int height, unsigned seed) {
    std::mt19937 gen(seed);
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Uses one 32-bit draw per pixel: the low byte is red, the next green, the third blue,
            // and the top byte is dropped. mt19937's sequence is fixed by the standard, so a seed
            // always yields the same picture.
            const auto v = gen();
            p.set(x, y,
                  Rgb{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                      static_cast<std::uint8_t>(v >> 16)});
        }
    return p;
}

// The lowest bit of each draw picks white or black.
Picture noiseMask(int width, int height, unsigned seed) {
    std::mt19937 gen(seed);
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.set(x, y, (gen() & 1) ? white : black);
    return p;
}

Picture spriteColour(const Picture& mask, unsigned seed) {
    Picture p = noise(mask.width(), mask.height(), seed);
    // A pixel turns white where the mask is black, and also where x + 3y is a multiple of 11, such
    // as (0,0), (2,3) or (11,0), which puts opaque white pixels among the noise.
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (mask.at(x, y) == black || (x + 3 * y) % 11 == 0)
                p.set(x, y, white);
    return p;
}

FixtureArt::FixtureArt() {
    struct Opaque {
        const char* name;
        int w;
        int h;
    };
    const Opaque opaque[] = {
        {"MENU", 304, 364}, {"help", 304, 364}, {"shapka", 304, 31},    {"fire", 224, 128},
        {"fon", 400, 400},  {"block", 16, 16},  {"kirpich", 16, 16},    {"bonusB", 32, 16},
        {"bonusF", 32, 16}, {"pausa", 304, 31}, {"winRaund", 304, 147}, {"ozhidanie", 304, 58},
    };
    struct Pair {
        const char* colour;
        const char* mask;
        int w;
        int h;
    };
    const Pair pairs[] = {
        {"menuramka", "menuramkamaska", 108, 29}, {"kubok", "kubokMaska", 15, 21},
        {"bomber1", "bomber1mask", 68, 88},       {"bomber2", "bomber2mask", 68, 88},
        {"bomba", "bombamask", 32, 16},           {"b1boom", "b1boomMask", 240, 22},
        {"b2boom", "b2boomMask", 240, 22},
    };
    // Seeds run on from 1 in table order, with a pair's mask before its colour picture, so
    // inserting an entry changes every later picture's noise.
    unsigned seed = 1;
    for (const Opaque& o : opaque)
        pictures[o.name] = noise(o.w, o.h, seed++);
    for (const Pair& p : pairs) {
        pictures[p.mask] = noiseMask(p.w, p.h, seed++);
        pictures[p.colour] = spriteColour(pictures[p.mask], seed++);
    }
    // The main menu's picture, drawn by the app's page (a seed of its own keeps the others').
    pictures["glavnoe"] = noise(304, 364, 1000);
    // The English pictures with words, the size of the Russian ones, noise of their own.
    for (const char* name : picturesWithWords) {
        // Each name in picturesWithWords must already be here; at() throws otherwise.
        const Picture& russian = pictures.at(name);
        pictures[std::string(name) + std::string(englishSuffix)] =
            noise(russian.width(), russian.height(), seed++);
    }

    // The clock strip: a box-coloured cell per glyph with a pattern of white ink of its own;
    // the blank has none. Widths differ, as in a real proportional font.
    int x = 0;
    for (int i = 0; i < clockGlyphCount; ++i) {
        const char c = clockCharacters[i];
        // The blank is 3 wide, the colon 2, the minus 4 and every other character 6; each glyph
        // starts where the last one ended.
        const int advance = c == ' ' ? 3 : c == ':' ? 2 : c == '-' ? 4 : 6;
        font.glyphs[static_cast<std::size_t>(i)] = ClockGlyph{x, advance};
        x += advance;
    }
    Picture strip(x, 13, fixtureBox);
    // Starts from index 1, so the first glyph's cell keeps only the box colour. The ink rule
    // shifts with i: for i = 1 on row 0 it inks only dx = 2, because 14 + 1 = 15.
    for (int i = 1; i < clockGlyphCount; ++i) {
        const ClockGlyph& g = font.glyphs[static_cast<std::size_t>(i)];
        for (int y = 0; y < strip.height(); ++y)
            for (int dx = 0; dx < g.advance; ++dx)
                if ((dx * 7 + y * 3 + i) % 5 == 0)
                    strip.set(g.x + dx, y, white);
    }
    font.strip = strip;
    pictures["clockfont"] = strip;

    // Pictures with few colours go through the 8-bit path, the rest through the 24-bit one.
    for (const auto& [name, picture] : pictures) {
        std::set<Pixel> colours;
        // Counting stops once more than 256 colours are seen (checked per row), since the count
        // only has to pick the path.
        for (int y = 0; y < picture.height() && colours.size() <= 256; ++y)
            for (int xx = 0; xx < picture.width(); ++xx)
                colours.insert(packRgb(picture.at(xx, y)));
        // Lower-case keys are what make finder() case-blind.
        files[lowerCase(name)] =
            colours.size() <= 256 ? encodeBitmap8(picture) : encodeBitmap24(picture);
    }
}

std::string FixtureArt::lowerCase(std::string_view name) {
    std::string s(name);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

PictureFinder FixtureArt::finder() {
    // Captures this, so the FixtureArt must outlive the finder and must not move. Every request,
    // found or not, is counted under its lower-case name. A missing name gives an empty span; a
    // found one points into files.
    return [this](std::string_view name) -> std::span<const unsigned char> {
        const std::string key = lowerCase(name);
        ++lookups[key];
        auto it = files.find(key);
        if (it == files.end())
            return {};
        return {it->second.data(), it->second.size()};
    };
}

void overlaySprite(Picture& target, const Picture& colour, const Picture& mask, int sx, int sy,
                   int w, int h, int tx, int ty) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int x = sx + i, y = sy + j, u = tx + i, v = ty + j;
            // Positions are checked against the mask alone, so colour must be at least the mask's
            // size. Only exactly white mask pixels draw, whatever colour lies there.
            if (x < 0 || y < 0 || x >= mask.width() || y >= mask.height())
                continue;
            if (u < 0 || v < 0 || u >= target.width() || v >= target.height())
                continue;
            if (mask.at(x, y) == white)
                target.set(u, v, colour.at(x, y));
        }
}

Picture crop(const Picture& picture, int x, int y, int w, int h) {
    // Starts black, so any part of the block outside the picture stays black.
    Picture out(w, h, black);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (x + i >= 0 && y + j >= 0 && x + i < picture.width() && y + j < picture.height())
                out.set(i, j, picture.at(x + i, y + j));
    return out;
}

} // namespace quorvane::test
