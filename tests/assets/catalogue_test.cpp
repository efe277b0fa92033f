// Every embedded picture against the picture catalogue: present under its name (in any case),
// its size and stored depth, the BMP layout the loader expects, decodable by SDL2 from memory,
// and the sheet rules the drawing code depends on (masks, fixed colours, cell layouts).
#include "assets/assets.h"
#include "assets/clock_font.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using quorvane::assets::find;

// A colour as three components 0 to 255. The defaulted equality and the printer below let
// EXPECT_EQ compare colours and show them on failure.
struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Colours shared by the checks below: white and black for masks, teal as the arena ground and
// flame background, navy as the menu and clock background.
const Rgb white{255, 255, 255};
const Rgb black{0, 0, 0};
const Rgb teal{52, 108, 108};
const Rgb navy{0, 8, 56};

// A decoded picture: what the game sees after loading.
struct Picture {
    // px and alpha are row-major, indexed y * w + x. at and alphaAt do no bounds checks, so
    // callers keep x and y inside w and h.
    int w = 0, h = 0;
    std::vector<Rgb> px;
    std::vector<int> alpha;
    Rgb at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
    int alphaAt(int x, int y) const { return alpha[static_cast<std::size_t>(y) * w + x]; }
};

// Loads an embedded picture the way the game would. It looks up the bytes, lets SDL parse them as
// a BMP from memory, converts to one 32-bit format, and unpacks every pixel. A missing or
// unreadable picture records a non-fatal failure and returns a 0 by 0 picture, so the calling test
// goes on and later size checks fail.
Picture decode(const std::string& name) {
    const auto bytes = find(name);
    Picture p;
    if (bytes.empty()) {
        ADD_FAILURE() << name << " is not embedded";
        return p;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The second argument 1 makes SDL close the memory stream itself, so rw needs no separate
    // release.
    SDL_Surface* raw = SDL_LoadBMP_RW(rw, 1);
    if (raw == nullptr) {
        ADD_FAILURE() << name << ": SDL cannot load it: " << SDL_GetError();
        return p;
    }
    // Converting to ARGB8888 gives 8-, 24- and 32-bit sources one layout: alpha in the top byte,
    // then red, green, blue. For example, 0xFF346C6C unpacks to alpha 255 and colour (52, 108,
    // 108), which is teal.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    p.w = s->w;
    p.h = s->h;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        // Each row starts pitch bytes after the previous one, and pitch may exceed w * 4. The row
        // pointer is therefore computed in bytes before being read as 32-bit words.
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            const Uint32 v = row[x];
            p.px.push_back({static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff),
                            static_cast<int>(v & 0xff)});
            p.alpha.push_back(static_cast<int>(v >> 24));
        }
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return p;
}

// The header fields of a Windows bitmap file.
struct BmpHeader {
    // magic stays false, and every other field zero, when the data is too short to hold both
    // headers.
    bool magic = false;
    std::uint32_t fileSize = 0, dataOffset = 0, infoSize = 0, compression = 0, coloursUsed = 0;
    std::int32_t width = 0, height = 0;
    std::uint16_t planes = 0, bits = 0;
};

// Reads the 14-byte file header and the 40-byte info header at their fixed little-endian offsets.
// Data under 54 bytes returns the zeroed header, so the caller's checks fail instead of reading
// past the end.
BmpHeader readHeader(std::span<const unsigned char> b) {
    // Each byte is promoted to int before the shift, so the high byte of a 16-bit value is not
    // lost.
    auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); };
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(u16(at)) |
               (static_cast<std::uint32_t>(u16(at + 2)) << 16);
    };
    BmpHeader h;
    if (b.size() < 54) {
        return h;
    }
    h.magic = b[0] == 'B' && b[1] == 'M';
    h.fileSize = u32(2);
    h.dataOffset = u32(10);
    h.infoSize = u32(14);
    // Width and height are signed in the format. A negative height would mean rows stored
    // top-down, which the test below rejects.
    h.width = static_cast<std::int32_t>(u32(18));
    h.height = static_cast<std::int32_t>(u32(22));
    h.planes = u16(26);
    h.bits = u16(28);
    h.compression = u32(30);
    h.coloursUsed = u32(46);
    return h;
}

// w and h of 0 mark the clock strip, whose size comes from its glyph table instead.
struct CatalogueEntry {
    const char* name;
    int w, h, bits;
};

// The 25 pictures of the catalogue, the window icon, the clock's glyph strip, the menu's
// labels for the computer opponent, the online game's waiting band, and the main menu's
// picture and frame.
const CatalogueEntry catalogue[] = {
    {"MENU", 304, 364, 8},          {"menuramka", 108, 29, 8},  {"menuramkamaska", 108, 29, 8},
    {"help", 304, 364, 8},          {"shapka", 304, 31, 8},     {"kubok", 15, 21, 8},
    {"kubokMaska", 15, 21, 8},      {"bomber1", 68, 88, 8},     {"bomber1mask", 68, 88, 8},
    {"bomber2", 68, 88, 8},         {"bomber2mask", 68, 88, 8}, {"bomba", 32, 16, 8},
    {"bombamask", 32, 16, 8},       {"fire", 224, 128, 24},     {"fon", 400, 400, 24},
    {"block", 16, 16, 24},          {"kirpich", 16, 16, 24},    {"bonusB", 32, 16, 8},
    {"bonusF", 32, 16, 8},          {"b1boom", 240, 22, 8},     {"b1boomMask", 240, 22, 8},
    {"b2boom", 240, 22, 8},         {"b2boomMask", 240, 22, 8}, {"pausa", 304, 31, 8},
    {"winRaund", 304, 147, 24},     {"icon", 32, 32, 32},       {"clockfont", 0, 0, 8},
    {"ozhidanie", 304, 58, 8},      {"glavnoe", 304, 364, 8},   {"glavramka", 146, 26, 8},
    {"glavramkamaska", 146, 26, 8},
};

// Each character goes through unsigned char so that toupper stays defined for bytes above 127.
// lower below does the same.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The glyphs sit side by side in one strip, so the strip's width is the sum of their widths. The
// clock test checks that each glyph's x is the running sum.
int clockStripWidth() {
    int w = 0;
    for (const auto& g : quorvane::assets::clockfont::glyphs) {
        w += g.width;
    }
    return w;
}

TEST(Catalogue, EveryPictureIsEmbeddedWithItsSizeDepthAndLayout) {
    for (const CatalogueEntry& e : catalogue) {
        SCOPED_TRACE(e.name);
        // For the clock strip, the 0 width and height are replaced by the glyph table's totals
        // before any comparison.
        const int w = e.w != 0 ? e.w : clockStripWidth();
        const int h = e.h != 0 ? e.h : quorvane::assets::clockfont::height;
        const auto bytes = find(e.name);
        ASSERT_FALSE(bytes.empty());
        // Names are matched without regard to case, as the resource table holds them.
        EXPECT_EQ(find(upper(e.name)).data(), bytes.data());
        EXPECT_EQ(find(lower(e.name)).data(), bytes.data());

        const BmpHeader hd = readHeader(bytes);
        EXPECT_TRUE(hd.magic);
        EXPECT_EQ(hd.fileSize, bytes.size());
        EXPECT_EQ(hd.infoSize, 40u);
        EXPECT_EQ(hd.width, w);
        EXPECT_EQ(hd.height, h) << "a positive height means rows stored bottom-up";
        EXPECT_EQ(hd.planes, 1);
        EXPECT_EQ(hd.bits, e.bits);
        EXPECT_EQ(hd.compression, 0u) << "uncompressed";
        // BMP rows are padded to a multiple of 4 bytes. For example, kubok is 15 pixels at 8 bits:
        // (120 + 31) / 32 * 4 = 16 bytes a row, so 21 rows need 336 bytes after the data offset.
        const std::uint32_t rowBytes = (static_cast<std::uint32_t>(w) * e.bits + 31) / 32 * 4;
        EXPECT_LE(hd.dataOffset + rowBytes * static_cast<std::uint32_t>(h), bytes.size());
        if (e.bits == 8) {
            EXPECT_TRUE(hd.coloursUsed == 0 || hd.coloursUsed == 256) << hd.coloursUsed;
            // 1078 bytes: the two headers, then 256 palette entries of 4 bytes each, with pixel
            // data right after.
            EXPECT_EQ(hd.dataOffset, 14u + 40u + 256u * 4u) << "a 256-entry palette";
        } else {
            // 24- and 32-bit pictures carry no palette, so pixels start directly after the 54
            // header bytes.
            EXPECT_EQ(hd.dataOffset, 14u + 40u);
        }

        const Picture p = decode(e.name);
        EXPECT_EQ(p.w, w);
        EXPECT_EQ(p.h, h);
    }
}

// Lookup takes only whole names: no empty name, no unlisted variant, no file extension and no
// prefix of a real name finds anything.
TEST(Catalogue, UnknownNamesFindNothing) {
    EXPECT_TRUE(find("").empty());
    EXPECT_TRUE(find("MENU1").empty()); // the unused menu variant does not ship
    EXPECT_TRUE(find("MENU.bmp").empty());
    EXPECT_TRUE(find("bomber").empty());
}

// For each sprite and its mask, the mask must be pure black and white with some of each. Wherever
// the mask is black, which the test counts as clear, the colour picture must be white.
TEST(Catalogue, SpritePairsKeepTheMaskRule) {
    const std::pair<const char*, const char*> pairs[] = {
        {"bomber1", "bomber1mask"},      {"bomber2", "bomber2mask"},     {"bomba", "bombamask"},
        {"b1boom", "b1boomMask"},        {"b2boom", "b2boomMask"},       {"kubok", "kubokMaska"},
        {"menuramka", "menuramkamaska"}, {"glavramka", "glavramkamaska"}};
    for (const auto& [colourName, maskName] : pairs) {
        SCOPED_TRACE(colourName);
        const Picture colour = decode(colourName), mask = decode(maskName);
        ASSERT_EQ(colour.w, mask.w);
        ASSERT_EQ(colour.h, mask.h);
        int opaque = 0, clear = 0;
        for (int y = 0; y < mask.h; ++y) {
            for (int x = 0; x < mask.w; ++x) {
                const Rgb m = mask.at(x, y);
                // An ASSERT here ends the whole test at the first bad pixel, not just this pair.
                ASSERT_TRUE(m == white || m == black) << "mask at " << x << "," << y << " is " << m;
                if (m == black) {
                    ++clear;
                    ASSERT_EQ(colour.at(x, y), white)
                        << "colour under a black mask at " << x << "," << y;
                } else {
                    ++opaque;
                }
            }
        }
        EXPECT_GT(opaque, 0);
        EXPECT_GT(clear, 0);
    }
}

// Every pixel of a rectangle has the colour given.
void expectPlain(const Picture& p, int x0, int y0, int w, int h, Rgb c, const char* what) {
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            ASSERT_EQ(p.at(x, y), c) << what << " at " << x << "," << y;
        }
    }
}

TEST(Catalogue, PlainPicturesAndFixedColours) {
    const Picture fon = decode("fon");
    expectPlain(fon, 0, 0, 400, 400, teal, "fon");
    const Picture shapka = decode("shapka");
    expectPlain(shapka, 0, 0, 304, 31, navy, "shapka");

    // The wall: grey, light top row and left column, dark bottom row and right column.
    const Picture block = decode("block");
    // The wall ranges overlap at the corners. The light top row and left column both cover (0, 0),
    // and the dark bottom row and right column both cover (15, 15). Pixels (15, 0) and (0, 15) are
    // not checked.
    expectPlain(block, 1, 1, 14, 14, {168, 168, 168}, "wall face");
    expectPlain(block, 0, 0, 15, 1, {252, 252, 252}, "wall top row");
    expectPlain(block, 0, 0, 1, 15, {252, 252, 252}, "wall left column");
    expectPlain(block, 1, 15, 15, 1, {84, 84, 84}, "wall bottom row");
    expectPlain(block, 15, 1, 1, 15, {84, 84, 84}, "wall right column");

    // The brick: the same three greys, all of them used.
    const Picture brick = decode("kirpich");
    // Collecting the brick's colours into a set and comparing it with exactly three greys checks
    // both that no other colour appears and that each grey is used.
    std::set<std::tuple<int, int, int>> greys;
    for (const Rgb& c : brick.px) {
        greys.insert({c.r, c.g, c.b});
    }
    EXPECT_EQ(greys, (std::set<std::tuple<int, int, int>>{
                         {168, 168, 168}, {252, 252, 252}, {84, 84, 84}}));

    // The menu frame is drawn in dark red only.
    const Picture frame = decode("menuramka"), frameMask = decode("menuramkamaska");
    for (int y = 0; y < frame.h; ++y) {
        for (int x = 0; x < frame.w; ++x) {
            // Only pixels the frame mask shows are checked, since the colour under clear mask
            // pixels is held by the mask rule instead.
            if (frameMask.at(x, y) == white) {
                ASSERT_EQ(frame.at(x, y), (Rgb{127, 0, 0})) << x << "," << y;
            }
        }
    }
    // Its inside is clear, so the entry shows through.
    expectPlain(frameMask, 8, 6, 92, 17, black, "inside of the frame mask");
}

// Each bonus sheet is two 16 by 16 cells side by side. Each cell has a one-pixel border in its
// scheme's colour and a field colour at the four inner corners.
TEST(Catalogue, BonusTilesBlinkBetweenTwoColourSchemesAroundTheSameSymbol) {
    const Rgb border[2] = {{124, 180, 208}, {0, 255, 255}};
    const Rgb field[2] = {{68, 84, 152}, {119, 153, 255}};
    for (const char* name : {"bonusB", "bonusF"}) {
        SCOPED_TRACE(name);
        const Picture p = decode(name);
        for (int c = 0; c < 2; ++c) {
            const int x0 = 16 * c;
            expectPlain(p, x0, 0, 16, 1, border[c], "top border");
            expectPlain(p, x0, 15, 16, 1, border[c], "bottom border");
            expectPlain(p, x0, 0, 1, 16, border[c], "left border");
            expectPlain(p, x0 + 15, 0, 1, 16, border[c], "right border");
            // The four pixels just inside the border corners, at 1 and 14 on each axis, must show
            // the cell's field colour.
            for (auto [x, y] : {std::pair{1, 1}, {14, 1}, {1, 14}, {14, 14}}) {
                EXPECT_EQ(p.at(x0 + x, y), field[c]) << "field corner " << x << "," << y;
            }
        }
        int symbol = 0;
        // Comparing the 14 by 14 interiors of both cells: a field-coloured pixel in the first cell
        // must be the second scheme's field colour in the second. Anything else counts as symbol
        // and must be identical in both. More than 20 such pixels are required.
        for (int y = 1; y < 15; ++y) {
            for (int x = 1; x < 15; ++x) {
                const Rgb a = p.at(x, y), b = p.at(16 + x, y);
                if (a == field[0]) {
                    EXPECT_EQ(b, field[1]) << x << "," << y;
                } else {
                    ++symbol;
                    EXPECT_EQ(a, b) << "the symbol differs at " << x << "," << y;
                }
            }
        }
        EXPECT_GT(symbol, 20);
    }
}

// The 147-row picture is three bands of 49 rows. Band k runs from row 49k to 49k + 48; for
// example, band 2 covers rows 98 to 146, the last row of the picture.
TEST(Catalogue, RoundBannersHaveRedBordersAroundBlueFields) {
    const Picture p = decode("winRaund");
    const Rgb red{255, 0, 0}, blue{0, 25, 150};
    for (int band = 0; band < 3; ++band) {
        SCOPED_TRACE(band);
        const int top = 49 * band;
        expectPlain(p, 0, top, 304, 1, red, "top border");
        expectPlain(p, 0, top + 48, 304, 1, red, "bottom border");
        expectPlain(p, 0, top, 1, 49, red, "left border");
        expectPlain(p, 303, top, 1, 49, red, "right border");
        // The rows just inside the top and bottom borders must be plain field colour, apart from
        // the two border columns.
        expectPlain(p, 1, top + 1, 302, 1, blue, "field under the top border");
        expectPlain(p, 1, top + 47, 302, 1, blue, "field over the bottom border");
        // Something other than the field is drawn: the figures.
        int drawn = 0;
        // Counts every non-field pixel inside the borders, rows top + 1 to top + 47 and columns 1
        // to 302.
        for (int y = top + 1; y < top + 48; ++y) {
            for (int x = 1; x < 303; ++x) {
                drawn += p.at(x, y) == blue ? 0 : 1;
            }
        }
        EXPECT_GT(drawn, 300);
    }
    // Only the two banners with a loser cross a figure out in red.
    auto redInside = [&](int band) {
        int n = 0;
        for (int y = 49 * band + 1; y < 49 * band + 48; ++y) {
            for (int x = 1; x < 303; ++x) {
                n += p.at(x, y) == red ? 1 : 0;
            }
        }
        return n;
    };
    EXPECT_GT(redInside(0), 10);
    EXPECT_GT(redInside(1), 10);
    EXPECT_EQ(redInside(2), 0);
}

// Whether two cells of a picture are the same.
bool sameCell(const Picture& p, int ax, int ay, int bx, int by, int w, int h) {
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!(p.at(ax + x, ay + y) == p.at(bx + x, by + y))) {
                return false;
            }
        }
    }
    return true;
}

// Counts pixels in a rectangle that differ from a background colour, giving a measure of how much
// is drawn there.
int countNot(const Picture& p, int x0, int y0, int w, int h, Rgb c) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            n += p.at(x, y) == c ? 0 : 1;
        }
    }
    return n;
}

// A player sheet is 68 by 88: 4 columns of 17 pixels by 4 rows of 22. Mask sheets must follow the
// same layout as colour sheets.
TEST(Catalogue, PlayerSheetsWalkInFourDirections) {
    for (const char* name : {"bomber1", "bomber1mask", "bomber2", "bomber2mask"}) {
        SCOPED_TRACE(name);
        const Picture p = decode(name);
        for (int row = 0; row < 4; ++row) {
            SCOPED_TRACE(row);
            // Row 1 is exempt from the rule that columns 0 and 2 match.
            if (row != 1) {
                EXPECT_TRUE(sameCell(p, 0, 22 * row, 34, 22 * row, 17, 22))
                    << "columns 0 and 2 are the same middle pose";
            }
            // The strides differ from the middle pose: the legs move.
            EXPECT_FALSE(sameCell(p, 0, 22 * row, 17, 22 * row, 17, 22));
            EXPECT_FALSE(sameCell(p, 0, 22 * row, 51, 22 * row, 17, 22));
        }
    }
    // The four facings are four different views (front and back share a silhouette, so this
    // is a matter of the colour pictures).
    for (const char* name : {"bomber1", "bomber2"}) {
        SCOPED_TRACE(name);
        const Picture p = decode(name);
        // Compares every pair of the four facing rows, six pairs in all, on the colour sheets
        // alone.
        for (int a = 0; a < 4; ++a) {
            for (int b = a + 1; b < 4; ++b) {
                EXPECT_FALSE(sameCell(p, 0, 22 * a, 0, 22 * b, 17, 22)) << a << " and " << b;
            }
        }
    }
    // The figure stands in its cell: its reference point (9, 15) lies on the body.
    const Picture mask = decode("bomber1mask");
    // A white mask pixel is one the figure covers, so the reference point must be on the body.
    EXPECT_EQ(mask.at(9, 15), white);
}

// A death sheet is 240 by 22: 12 frames of 20 pixels. Each mask frame must draw something, and
// each colour frame must differ from the one before it.
TEST(Catalogue, DeathSheetsHaveTwelveDifferentFrames) {
    for (const char* player : {"b1boom", "b2boom"}) {
        SCOPED_TRACE(player);
        const Picture colour = decode(player), mask = decode(std::string(player) + "Mask");
        for (int k = 0; k < 12; ++k) {
            EXPECT_GT(countNot(mask, 20 * k, 0, 20, 22, black), 0) << "frame " << k << " is empty";
            if (k > 0) {
                EXPECT_FALSE(sameCell(colour, 20 * k, 0, 20 * (k - 1), 0, 20, 22)) << k;
            }
        }
        // The stages change shape: standing, arms out, lump, ball, then the widening ring.
        for (int k = 2; k < 12; k += 2) {
            EXPECT_FALSE(sameCell(mask, 20 * k, 0, 20 * (k - 2), 0, 20, 22)) << k;
        }
    }
    // Player 2 dies in its own colours.
    EXPECT_NE(decode("b1boom").px, decode("b2boom").px);
}

// The bomb sheet holds two 16 by 16 frames. The second frame's mask must cover more pixels than
// the first's.
TEST(Catalogue, BombPulsesBetweenTwoSizes) {
    const Picture colour = decode("bomba"), mask = decode("bombamask");
    EXPECT_FALSE(sameCell(colour, 0, 0, 16, 0, 16, 16));
    EXPECT_GT(countNot(mask, 16, 0, 16, 16, black), countNot(mask, 0, 0, 16, 16, black))
        << "the second frame is the larger bomb";
}

// The fire sheet is 14 columns by 8 rows of 16-pixel cells. Columns 2p and 2p + 1 must be
// identical on every row, so each stage lasts two columns.
TEST(Catalogue, FlameSheetGrowsAndDiesInPairsOfEqualColumns) {
    const Picture p = decode("fire");
    for (int row = 0; row < 8; ++row) {
        for (int pair = 0; pair < 7; ++pair) {
            EXPECT_TRUE(sameCell(p, 32 * pair, 16 * row, 32 * pair + 16, 16 * row, 16, 16))
                << "row " << row << " columns " << 2 * pair << " and " << 2 * pair + 1;
        }
    }
    // Flames are drawn on the arena's own colour, which shows in the corners of the cross and
    // past the rounded ends of the arms.
    for (int col = 0; col < 14; ++col) {
        SCOPED_TRACE(col);
        const int x0 = 16 * col;
        EXPECT_EQ(p.at(x0, 0), teal);
        EXPECT_EQ(p.at(x0 + 15, 15), teal);
        expectPlain(p, x0 + 15, 16 * 2, 1, 16, teal, "past the right end");
        expectPlain(p, x0, 16 * 3, 1, 16, teal, "past the left end");
        expectPlain(p, x0, 16 * 5, 16, 1, teal, "past the upper end");
        expectPlain(p, x0, 16 * 6 + 15, 16, 1, teal, "past the lower end");
    }
    // Every flame piece is smallest in the outer pairs and largest in the middle pair.
    for (int row = 0; row < 7; ++row) {
        SCOPED_TRACE(row);
        int size[7];
        for (int pair = 0; pair < 7; ++pair) {
            size[pair] = countNot(p, 32 * pair, 16 * row, 16, 16, teal);
            EXPECT_GT(size[pair], 0);
        }
        EXPECT_LT(size[0], size[1]);
        EXPECT_LT(size[1], size[2]);
        EXPECT_LT(size[2], size[3]);
        EXPECT_GT(size[3], size[4]);
        EXPECT_GT(size[4], size[5]);
        EXPECT_GT(size[5], size[6]);
    }
}

TEST(Catalogue, BurningBrickKeepsThePatternAndCyclesItsColour) {
    const Picture fire = decode("fire"), brick = decode("kirpich");
    enum Hue { tealHue, paleYellow, orange, red, other };
    // Coarse colour buckets, tried in order. Teal (52, 108, 108) falls in the first because its
    // green and blue exceed its red by more than 30.
    auto hue = [](Rgb c) {
        if (c.b > c.r + 30 && c.g > c.r + 30) {
            return tealHue;
        }
        if (c.r > 200 && c.g > 200 && c.b < c.g) {
            return paleYellow;
        }
        if (c.r > 200 && c.g >= 100 && c.g < 200 && c.b < c.g) {
            return orange;
        }
        if (c.r > 150 && c.g < 80 && c.b < 80) {
            return red;
        }
        return other;
    };
    // Indexed by pair, col / 2. For example, columns 6 and 7 are pair 3 and must be red.
    const Hue byPair[7] = {tealHue, paleYellow, orange, red, orange, paleYellow, tealHue};
    for (int col = 0; col < 14; ++col) {
        SCOPED_TRACE(col);
        // The brick's mid grey face (pixel 1, 1) shows the stage's colour.
        EXPECT_EQ(hue(fire.at(16 * col + 1, 16 * 7 + 1)), byPair[col / 2]);
        // Pixels of one grey in the brick tile share one colour in the burning brick.
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                for (int y2 = 0; y2 < 16; ++y2) {
                    for (int x2 = 0; x2 < 16; ++x2) {
                        if ((brick.at(x, y) == brick.at(x2, y2)) !=
                            (fire.at(16 * col + x, 112 + y) == fire.at(16 * col + x2, 112 + y2))) {
                            FAIL() << "the pattern differs at " << x << "," << y << " and " << x2
                                   << "," << y2;
                        }
                    }
                }
            }
        }
    }
}

// MENU is checked against fixed row ranges: the title, three entries, and the credits line at the
// bottom.
TEST(Catalogue, MenuPictureKeepsItsRows) {
    const Picture p = decode("MENU");
    // Title on rows 26 to 91, nothing above it.
    expectPlain(p, 0, 0, 304, 26, navy, "above the title");
    EXPECT_GT(countNot(p, 0, 26, 304, 1, navy), 0) << "the title starts on row 26";
    EXPECT_GT(countNot(p, 0, 91, 304, 1, navy), 0) << "the title ends on row 91";
    // Each entry lies within its frame's place and x 105 to 196, on its own rows.
    struct Entry {
        int frameTop, first, last;
    };
    // Each frame place is 108 by 29 pixels starting at x 97, with tops at 120, 150 and 180. Any
    // ink in that place must lie within x 105 to 196 and the entry's first to last rows.
    for (const Entry& e : {Entry{120, 128, 142}, Entry{150, 157, 174}, Entry{180, 187, 204}}) {
        SCOPED_TRACE(e.frameTop);
        for (int y = e.frameTop; y < e.frameTop + 29; ++y) {
            for (int x = 97; x < 97 + 108; ++x) {
                const bool ink = !(p.at(x, y) == navy);
                if (ink) {
                    EXPECT_TRUE(x >= 105 && x <= 196 && y >= e.first && y <= e.last)
                        << "entry pixel at " << x << "," << y;
                }
            }
        }
        // Both the first and last rows of each entry, across x 105 to 196, must carry ink, so the
        // stated rows are tight.
        EXPECT_GT(countNot(p, 105, e.first, 92, 1, navy), 0);
        EXPECT_GT(countNot(p, 105, e.last, 92, 1, navy), 0);
    }
    // The bottom strip: navy with the credits line on rows 349 to 360.
    expectPlain(p, 0, 334, 304, 15, navy, "bottom strip above the credits");
    expectPlain(p, 0, 361, 304, 3, navy, "bottom strip below the credits");
    EXPECT_GT(countNot(p, 0, 349, 304, 12, navy), 100);
}

// Help must be navy at both corners and across its top 26 rows; pausa must be navy at two points
// on row 15.
TEST(Catalogue, HelpAndPauseAreOnNavy) {
    const Picture help = decode("help"), pausa = decode("pausa");
    EXPECT_EQ(help.at(0, 0), navy);
    EXPECT_EQ(help.at(303, 363), navy);
    expectPlain(help, 0, 0, 304, 26, navy, "above the title");
    EXPECT_EQ(pausa.at(2, 15), navy);
    EXPECT_EQ(pausa.at(300, 15), navy);
    // The lettering is counted over x 100 to 203 and rows 1 to 28.
    EXPECT_GT(countNot(pausa, 100, 1, 104, 28, navy), 100) << "the large lettering";
}

// The strip's size must match the glyph table, with glyphs laid out left to right with no gaps
// from x 0. Every character the clock needs must have a glyph that draws something, except the
// blank, which must be plain navy. An unlisted character must find nothing.
TEST(Catalogue, ClockStripMatchesItsGlyphTable) {
    namespace cf = quorvane::assets::clockfont;
    const Picture p = decode("clockfont");
    ASSERT_EQ(p.w, clockStripWidth());
    ASSERT_EQ(p.h, cf::height);
    const std::string needed = " 0123456789:-";
    int x = 0;
    for (const auto& g : cf::glyphs) {
        EXPECT_EQ(g.x, x) << g.ch;
        EXPECT_GT(g.width, 0) << g.ch;
        x += g.width;
    }
    for (char ch : needed) {
        SCOPED_TRACE(std::string(1, ch));
        const auto* g = cf::find(ch);
        // Stopping here when a glyph is missing keeps the dereferences further down from reaching
        // a null entry.
        ASSERT_NE(g, nullptr);
        const int lit = countNot(p, g->x, 0, g->width, cf::height, navy);
        if (ch == ' ') {
            EXPECT_EQ(lit, 0) << "the blank is plain box colour";
        } else {
            EXPECT_GT(lit, 0);
        }
    }
    EXPECT_EQ(cf::find('x'), nullptr);
    // White on navy only: every pixel is a blend between the two.
    for (const Rgb& c : p.px) {
        // Every pixel must have red at most green and green at most blue. Navy (0, 8, 56), white,
        // and blends between them meet this.
        ASSERT_TRUE(c.r >= 0 && c.g >= c.r && c.b >= c.g) << c;
    }
    // The clock's digits are equally wide, so the box does not jitter as they change.
    for (char d = '1'; d <= '9'; ++d) {
        // Every digit must be as wide as '0'. Each find succeeds here, because a missing digit
        // would already have ended the test.
        EXPECT_EQ(cf::find(d)->width, cf::find('0')->width) << d;
    }
}

// Only the 32-bit icon carries alpha. Its bottom corners must be fully transparent and a middle
// pixel fully opaque.
TEST(Catalogue, IconHasTransparentCornersAndAnOpaqueMiddle) {
    const Picture p = decode("icon");
    ASSERT_EQ(p.w, 32);
    EXPECT_EQ(p.alphaAt(0, 31), 0);
    EXPECT_EQ(p.alphaAt(31, 31), 0);
    EXPECT_EQ(p.alphaAt(14, 22), 255);
}

} // namespace
