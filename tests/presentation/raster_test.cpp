// The rectangle copy, its three copy modes and its clipping; the masked draw.
#include "presentation/picture.h"
#include "tests/presentation/fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

using test::noise;

// Names a mode in failure messages, returning "?" for any value outside the three.
const char* modeName(CopyMode mode) {
    switch (mode) {
    case CopyMode::replace:
        return "replace";
    case CopyMode::bitwiseOr:
        return "bitwiseOr";
    case CopyMode::bitwiseAnd:
        return "bitwiseAnd";
    }
    return "?";
}

// What one copy should leave, pixel by pixel, straight from the rule: every pixel of the
// rectangle whose source and target positions both lie inside their pictures is combined,
// every other target pixel stays.
Picture expectedCopy(const Picture& target, int tx, int ty, int w, int h, const Picture& source,
                     int sx, int sy, CopyMode mode) {
    // Starts as the target, so pixels the rectangle does not reach keep their value.
    Picture out = target;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // Sums in long long so far coordinates cannot overflow: tx 2147483600 plus i up to 99
            // exceeds INT_MAX, yet stays exact and falls outside the target.
            const long long x = 0LL + sx + i, y = 0LL + sy + j, u = 0LL + tx + i, v = 0LL + ty + j;
            if (x < 0 || y < 0 || x >= source.width() || y >= source.height())
                continue;
            if (u < 0 || v < 0 || u >= target.width() || v >= target.height())
                continue;
            const Pixel s = packRgb(source.at(static_cast<int>(x), static_cast<int>(y)));
            const Pixel t = packRgb(target.at(static_cast<int>(u), static_cast<int>(v)));
            const Pixel r = mode == CopyMode::replace     ? s
                            : mode == CopyMode::bitwiseOr ? (t | s)
                                                          : (t & s);
            out.set(static_cast<int>(u), static_cast<int>(v), unpackRgb(r));
        }
    return out;
}

// Counts pixels that differ; b must be at least a's size.
int changedPixels(const Picture& a, const Picture& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.at(x, y) == b.at(x, y) ? 0 : 1;
    return n;
}

// Each changed count is the clipped overlap. In "both pictures clip", source x = 2 + i stays
// inside for i up to 5 and target u = i - 1 is valid from i = 1, giving 5 columns; only rows j = 0
// and 1 land on the target's rows 8 and 9, so 5 x 2 = 10.
struct CopyCase {
    const char* name;
    int tx, ty, w, h, sx, sy;
    int changed; // pixels of the 12 x 10 target the copy reaches (-1: not checked)
};

// Source 8 x 6, target 12 x 10.
const CopyCase copyCases[] = {
    {"whole source inside the target", 2, 3, 8, 6, 0, 0, 48},
    {"part of the source", 1, 1, 3, 2, 4, 2, 6},
    {"rectangle larger than the source", 0, 0, 20, 20, 0, 0, 48},
    {"source rectangle past the right edge", 0, 0, 4, 4, 6, 0, 8},
    {"source rectangle starting left of the source", 5, 5, 4, 3, -2, 0, 6},
    {"source rectangle above the source", 0, 0, 3, 3, 0, -1, 6},
    {"negative target x", -3, 2, 8, 6, 0, 0, 30},
    {"negative target y", 0, -4, 8, 6, 0, 0, 16},
    {"negative target corner", -7, -5, 8, 6, 0, 0, 1},
    {"target rectangle past the bottom right", 9, 8, 8, 6, 0, 0, 6},
    {"both pictures clip", -1, 8, 8, 6, 2, 1, 10},
    {"source wholly right of the source", 0, 0, 5, 5, 8, 0, 0},
    {"source wholly below the source", 0, 0, 5, 5, 0, 6, 0},
    {"source wholly left of the source", 0, 0, 3, 3, -3, 0, 0},
    {"target wholly outside", 12, 0, 4, 4, 0, 0, 0},
    {"target wholly above", 0, -6, 4, 6, 0, 0, 0},
    {"zero width", 0, 0, 0, 4, 0, 0, 0},
    {"negative size", 4, 4, -3, -3, 0, 0, 0},
    {"far coordinates", 2147483600, 0, 100, 4, -2147483600, 0, 0},
};

// Runs every case under each of the three modes against expectedCopy's pixel-by-pixel rule.
TEST(CopyRectangle, EachOperationClipsToBothPictures) {
    const Picture source = noise(8, 6, 11);
    const Picture target = noise(12, 10, 12);
    for (CopyMode mode : {CopyMode::replace, CopyMode::bitwiseOr, CopyMode::bitwiseAnd}) {
        for (const CopyCase& c : copyCases) {
            SCOPED_TRACE(std::string(c.name) + ", mode " + modeName(mode));
            Picture out = target;
            copyRectangle(out, c.tx, c.ty, c.w, c.h, source, c.sx, c.sy, mode);
            EXPECT_EQ(out, expectedCopy(target, c.tx, c.ty, c.w, c.h, source, c.sx, c.sy, mode));
            // Only replace is checked, because or and and can leave a pixel unchanged, for example
            // when or-ing adds no bit.
            if (mode == CopyMode::replace && c.changed >= 0) {
                EXPECT_EQ(changedPixels(out, target), c.changed);
            }
        }
    }
}

TEST(CopyRectangle, OperationsCombineEachChannelBitwise) {
    Picture target(1, 1, Rgb{0x0F, 0xF0, 0x55});
    const Picture source(1, 1, Rgb{0x3C, 0x3C, 0xAA});
    Picture t = target;
    // 0x0F | 0x3C = 0x3F, 0xF0 | 0x3C = 0xFC and 0x55 | 0xAA = 0xFF; with and, the results are
    // 0x0C, 0x30 and 0x00, so no channel leaks into another.
    copyRectangle(t, 0, 0, 1, 1, source, 0, 0, CopyMode::bitwiseOr);
    EXPECT_EQ(t.at(0, 0), (Rgb{0x3F, 0xFC, 0xFF}));
    t = target;
    copyRectangle(t, 0, 0, 1, 1, source, 0, 0, CopyMode::bitwiseAnd);
    EXPECT_EQ(t.at(0, 0), (Rgb{0x0C, 0x30, 0x00}));
    t = target;
    copyRectangle(t, 0, 0, 1, 1, source, 0, 0, CopyMode::replace);
    EXPECT_EQ(t.at(0, 0), source.at(0, 0));
}

TEST(CopyRectangle, CopyingAPictureOntoItselfReadsTheOldPixels) {
    struct Shift {
        int tx, ty, sx, sy;
    };
    for (const Shift s : {Shift{2, 0, 0, 0}, Shift{0, 0, 2, 0}, Shift{0, 3, 0, 0},
                          Shift{0, 0, 0, 3}, Shift{1, 1, 0, 0}, Shift{0, 0, 1, 1}}) {
        for (CopyMode mode : {CopyMode::replace, CopyMode::bitwiseOr, CopyMode::bitwiseAnd}) {
            for (const int w : {7, 16}) { // 16: the width of a cell tile
                const Picture original = noise(20, 8, 5);
                Picture p = original;
                // Source and target are the same picture, while the expectation reads an untouched
                // copy. So copyRectangle must act as if it read every source pixel before writing:
                // a replace shifted right by 2, done left to right in place, would repeat columns
                // 0 and 1 across the row.
                copyRectangle(p, s.tx, s.ty, w, 5, p, s.sx, s.sy, mode);
                EXPECT_EQ(p, expectedCopy(original, s.tx, s.ty, w, 5, original, s.sx, s.sy, mode))
                    << "shift " << s.tx << ',' << s.ty << " from " << s.sx << ',' << s.sy
                    << " width " << w << " mode " << modeName(mode);
            }
        }
    }
}

TEST(CopyRectangle, EmptyPicturesTakeAndGiveNothing) {
    Picture empty;
    const Picture source = noise(4, 4, 3);
    // An empty target stays empty, and an empty source leaves the target as it was.
    copyRectangle(empty, 0, 0, 4, 4, source, 0, 0, CopyMode::replace);
    EXPECT_TRUE(empty.empty());
    Picture target = noise(4, 4, 4);
    const Picture before = target;
    copyRectangle(target, 0, 0, 4, 4, Picture{}, 0, 0, CopyMode::replace);
    EXPECT_EQ(target, before);
}

// A 4 x 1 sprite: transparent, opaque red, opaque white, transparent.
struct Sprite {
    Picture colour{4, 1, white};
    Picture mask{4, 1, black};
    // The colour is white at both transparent pixels and at opaque pixel 2, so white in the colour
    // picture must not count as transparent.
    Sprite() {
        mask.set(1, 0, white);
        mask.set(2, 0, white);
        colour.set(1, 0, Rgb{200, 10, 30});
    }
};

TEST(DrawMasked, TransparentPixelsKeepAnyTargetAndOpaqueOnesDrawEvenWhite) {
    const Sprite sprite;
    for (const Rgb under : {white, black, Rgb{52, 108, 108}, Rgb{1, 254, 127}}) {
        Picture target(6, 3, under);
        // A distinct pixel under the first transparent one shows the target keeps its own value,
        // not the fill colour.
        target.set(0, 1, Rgb{9, 9, 9});
        drawMasked({sprite.colour, sprite.mask}, 0, 0, 4, 1, target, 0, 1);
        EXPECT_EQ(target.at(0, 1), (Rgb{9, 9, 9})) << "a transparent pixel keeps the target";
        EXPECT_EQ(target.at(1, 1), (Rgb{200, 10, 30}));
        EXPECT_EQ(target.at(2, 1), white) << "opaque white draws white";
        EXPECT_EQ(target.at(3, 1), under) << "a transparent pixel keeps the target";
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(target.at(x, 0), under);
            EXPECT_EQ(target.at(x, 2), under);
        }
        // Column 4, just past the 4-wide sprite, stays untouched.
        EXPECT_EQ(target.at(4, 1), under);
    }
}

TEST(DrawMasked, DrawsTheSpriteOverTheTargetThroughItsMask) {
    const Picture mask = test::noiseMask(20, 12, 21);
    const Picture colour = test::spriteColour(mask, 22);
    const Picture background = noise(16, 16, 23);
    // Inside, clipped at each side, and a source cell off the sheet.
    struct Place {
        int sx, sy, w, h, tx, ty;
    };
    // The second place clips left and bottom (ty 9 leaves rows 9 to 15), the third clips right and
    // top, and the fourth starts at x 20 on a 20-wide sheet and draws nothing.
    for (const Place p : {Place{5, 2, 10, 8, 3, 4}, Place{0, 0, 20, 12, -4, 9},
                          Place{10, 0, 10, 12, 12, -3}, Place{20, 0, 10, 12, 0, 0}}) {
        Picture target = background;
        drawMasked({colour, mask}, p.sx, p.sy, p.w, p.h, target, p.tx, p.ty);
        Picture expected = background;
        test::overlaySprite(expected, colour, mask, p.sx, p.sy, p.w, p.h, p.tx, p.ty);
        EXPECT_EQ(target, expected)
            << "source " << p.sx << ',' << p.sy << " at " << p.tx << ',' << p.ty;
    }
}

} // namespace
} // namespace quorvane
