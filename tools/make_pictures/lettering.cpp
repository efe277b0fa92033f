/*
 * Turns UTF-8 text into coverage maps with SDL_ttf and lays them onto Images. Font opens a file
 * from the DejaVu folder and starts SDL_ttf on first use. renderLine splits the text into code
 * points, renders each glyph to its own coverage map and merges them along a pen line. inkBox,
 * cropped, resampled, dilated and emboldened reshape coverage maps, and paint blends one into a
 * picture in a colour. drawText chains these steps for the usual case: render, optionally
 * embolden, crop to the ink, place and paint.
 */
#include "tools/make_pictures/lettering.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace makepictures {

namespace {

std::vector<Uint32> codepoints(const std::string& s) {
    std::vector<Uint32> out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte sets how many continuation bytes follow and how many of its own bits to
        // keep; bytes below 0xc0 are used as they are. For "é", bytes C3 A9, cp starts as 0x03 and
        // becomes (0x03 << 6) | 0x29 = 0xE9.
        int extra = 0;
        Uint32 cp = c;
        if (c >= 0xf0) {
            cp = c & 0x07;
            extra = 3;
        } else if (c >= 0xe0) {
            cp = c & 0x0f;
            extra = 2;
        } else if (c >= 0xc0) {
            cp = c & 0x1f;
            extra = 1;
        }
        ++i;
        // A sequence cut short by the end of the string yields whatever bits were gathered so far.
        for (int k = 0; k < extra && i < s.size(); ++k, ++i) {
            cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3f);
        }
        out.push_back(cp);
    }
    return out;
}

// The alpha channel of a rendered glyph, as coverage.
Coverage glyphCoverage(const Font& font, Uint32 cp) {
    // Rendered in opaque white so that only the blended alpha varies.
    SDL_Surface* raw = TTF_RenderGlyph32_Blended(font.get(), cp, SDL_Color{255, 255, 255, 255});
    if (raw == nullptr) {
        throw std::runtime_error(std::string("cannot render a glyph: ") + TTF_GetError());
    }
    // Converted to ARGB8888 so that alpha is the top byte of each 32-bit pixel, which is read
    // below with >> 24.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    Coverage c;
    c.width = s->w;
    c.height = s->h;
    c.a.resize(static_cast<std::size_t>(c.width) * c.height);
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        // Rows are stepped by pitch, which can exceed the width times four.
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            c.a[static_cast<std::size_t>(y) * c.width + x] =
                static_cast<std::uint8_t>(row[x] >> 24);
        }
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return c;
}

} // namespace

std::string dejavuPath(const std::string& file) {
    return "/usr/share/fonts/truetype/dejavu/" + file;
}

Font::Font(const std::string& file, int pixelSize) {
    // TTF_Init is called only when SDL_ttf is not already running, so several fonts can be opened.
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        throw std::runtime_error(std::string("SDL2_ttf: ") + TTF_GetError());
    }
    font_ = TTF_OpenFont(dejavuPath(file).c_str(), pixelSize);
    if (font_ == nullptr) {
        throw std::runtime_error("cannot open " + dejavuPath(file) + ": " + TTF_GetError());
    }
}

Font::~Font() {
    TTF_CloseFont(font_);
}
int Font::height() const {
    return TTF_FontHeight(font_);
}
int Font::ascent() const {
    return TTF_FontAscent(font_);
}

int advanceOf(const Font& font, std::uint32_t codepoint) {
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(font.get(), codepoint, &minx, &maxx, &miny, &maxy, &advance) != 0)
        throw std::runtime_error("the font lacks the glyph U+" + std::to_string(codepoint));
    return advance;
}

Coverage renderLine(const Font& font, const std::string& utf8, int tracking) {
    // Each glyph is rendered on its own and placed so that its ink starts at the pen position
    // plus the glyph's left bearing; kerning and the tracking move the pen.
    struct Placed {
        Coverage glyph;
        int x;
    };
    std::vector<Placed> placed;
    int pen = 0;
    int right = 0;
    // Zero marks the first glyph, which gets no kerning or tracking before it.
    Uint32 previous = 0;
    for (Uint32 cp : codepoints(utf8)) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (TTF_GlyphMetrics32(font.get(), cp, &minx, &maxx, &miny, &maxy, &advance) != 0) {
            throw std::runtime_error("the font lacks a glyph of " + utf8);
        }
        if (previous != 0) {
            pen += TTF_GetFontKerningSizeGlyphs32(font.get(), previous, cp) + tracking;
        }
        // Spaces are not rendered; they only move the pen.
        if (cp != ' ') {
            Coverage g = glyphCoverage(font, cp);
            const InkBox box = inkBox(g);
            // Glyphs with no ink are skipped.
            if (box.right >= box.left) {
                // Shifted by the ink's own left edge, so the first inked column lands at pen +
                // minx.
                placed.push_back({g, pen + minx - box.left});
                // right tracks the furthest extent of both ink and pen, so the line is wide enough
                // for either.
                right = std::max(right, pen + minx - box.left + g.width);
            }
        }
        pen += advance;
        right = std::max(right, pen);
        previous = cp;
    }
    const int shift =
        placed.empty()
            ? 0
            : std::max(0,
                       -std::min_element(placed.begin(), placed.end(),
                                         [](const Placed& a, const Placed& b) { return a.x < b.x; })
                            ->x);
    Coverage line;
    line.width = right + shift;
    line.height = font.height();
    line.a.assign(static_cast<std::size_t>(line.width) * line.height, 0);
    for (const Placed& p : placed) {
        // Glyph rows are laid from row 0 and cut off at the font height.
        for (int y = 0; y < p.glyph.height && y < line.height; ++y) {
            for (int x = 0; x < p.glyph.width; ++x) {
                const int tx = p.x + shift + x;
                if (tx < 0 || tx >= line.width) {
                    continue;
                }
                std::uint8_t& dst = line.a[static_cast<std::size_t>(y) * line.width + tx];
                // Takes the maximum rather than the sum, so overlapping glyphs never exceed 255.
                dst = std::max(dst, p.glyph.at(x, y));
            }
        }
    }
    return line;
}

InkBox inkBox(const Coverage& c) {
    // The box starts beyond every real pixel, so an all-zero map leaves right at -1, which is the
    // empty box.
    InkBox box{c.width, c.height, -1, -1};
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            if (c.at(x, y) > 0) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

Coverage cropped(const Coverage& c, const InkBox& box) {
    Coverage out;
    // An empty box has a width of zero or less, which gives a 0 by 0 map.
    out.width = std::max(0, box.width());
    out.height = std::max(0, box.height());
    out.a.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            out.a[static_cast<std::size_t>(y) * out.width + x] = c.at(box.left + x, box.top + y);
        }
    }
    return out;
}

Coverage resampled(const Coverage& c, int w, int h) {
    Coverage out;
    out.width = w;
    out.height = h;
    out.a.resize(static_cast<std::size_t>(w) * h);
    // Source pixels per output pixel: 10 columns down to 4 gives 2.5, so output column 1 spans 2.5
    // to 5.0 and takes half of column 2 and all of columns 3 and 4.
    const double fx = static_cast<double>(c.width) / w;
    const double fy = static_cast<double>(c.height) / h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Area average over the source footprint of this pixel.
            const double x0 = x * fx, x1 = (x + 1) * fx, y0 = y * fy, y1 = (y + 1) * fy;
            double sum = 0, area = 0;
            for (int sy = static_cast<int>(y0); sy < static_cast<int>(std::ceil(y1)); ++sy) {
                // The weight is this source row's overlap with the footprint; reads past the edge
                // return 0 through at.
                const double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
                for (int sx = static_cast<int>(x0); sx < static_cast<int>(std::ceil(x1)); ++sx) {
                    const double wx = std::min<double>(sx + 1, x1) - std::max<double>(sx, x0);
                    sum += wx * wy * c.at(sx, sy);
                    area += wx * wy;
                }
            }
            out.a[static_cast<std::size_t>(y) * w + x] =
                static_cast<std::uint8_t>(std::lround(area > 0 ? sum / area : 0));
        }
    }
    return out;
}

Coverage dilated(const Coverage& c, int radius) {
    Coverage out;
    out.width = c.width + 2 * radius;
    out.height = c.height + 2 * radius;
    out.a.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            int best = 0;
            for (int dy = -radius; dy <= radius; ++dy) {
                for (int dx = -radius; dx <= radius; ++dx) {
                    // A disc test: with radius 1 the limit is 2, which takes the whole 3 by 3
                    // square; with radius 2 the limit is 6, which drops only the four corners.
                    if (dx * dx + dy * dy <= radius * radius + radius) {
                        // The output is padded by radius on each side, so output (x, y) centres on
                        // source (x - radius, y - radius).
                        best = std::max<int>(best, c.at(x - radius + dx, y - radius + dy));
                    }
                }
            }
            out.a[static_cast<std::size_t>(y) * out.width + x] = static_cast<std::uint8_t>(best);
        }
    }
    return out;
}

Coverage emboldened(const Coverage& c) {
    Coverage out;
    out.width = c.width + 1;
    out.height = c.height;
    out.a.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            out.a[static_cast<std::size_t>(y) * out.width + x] =
                std::max(c.at(x, y), c.at(x - 1, y));
        }
    }
    return out;
}

void paint(Image& target, const Coverage& c, int x, int y, Rgb colour, int levels) {
    for (int j = 0; j < c.height; ++j) {
        for (int i = 0; i < c.width; ++i) {
            const int a = c.at(i, j);
            if (a == 0 || !target.inside(x + i, y + j)) {
                continue;
            }
            // Coverage is rounded to levels steps: with 8 levels, 100 becomes 3/8, while 10 rounds
            // to 0 and leaves the pixel untouched.
            const double t = std::round(a / 255.0 * levels) / levels;
            if (t > 0) {
                Rgb& p = target.at(x + i, y + j);
                // Blends from whatever colour the picture already holds.
                p = mix(p, colour, t);
            }
        }
    }
}

InkBox drawText(Image& target, const Font& font, const std::string& utf8, int centreX, int inkLeft,
                int inkTop, Rgb colour, int tracking, bool bold) {
    // Emboldening comes before inkBox, so the added column counts as ink.
    const Coverage line =
        bold ? emboldened(renderLine(font, utf8, tracking)) : renderLine(font, utf8, tracking);
    const InkBox box = inkBox(line);
    const Coverage ink = cropped(line, box);
    // Centring: ink 41 pixels wide on centreX 100 starts at column 80.
    const int left = centreX >= 0 ? centreX - ink.width / 2 : inkLeft;
    paint(target, ink, left, inkTop, colour);
    // Cropping removed the blank rows above the ink, so the ink's top row is inkTop.
    return InkBox{left, inkTop, left + ink.width - 1, inkTop + ink.height - 1};
}

} // namespace makepictures
