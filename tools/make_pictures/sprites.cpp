// The game's sprites and tiles. Every figure is a pixel map below: one string per row, one
// character per pixel, '.' transparent; the palettes say which colour each character stands for.
#include "tools/make_pictures/sprites.h"

#include <algorithm>
#include <cmath>

namespace makepictures {

namespace {

// ---------------------------------------------------------------------------------------------
// Players. Both players share the maps; their palettes differ.
//   k outline   S suit   s suit shade   L suit light   C body   c body shade
//   V visor     v visor glint   e visor shade   H hands and feet   h hands and feet shade

Palette playerPalette(int player) {
    if (player == 1) {
        return {{'k', {20, 20, 28}},    {'S', {92, 92, 102}},   {'s', {60, 60, 70}},
                {'L', {136, 136, 148}}, {'C', {214, 36, 36}},   {'c', {146, 18, 18}},
                {'V', {255, 140, 0}},   {'v', {255, 214, 128}}, {'e', {170, 72, 0}},
                {'H', {255, 222, 40}},  {'h', {196, 150, 0}}};
    }
    return {{'k', {28, 28, 52}},    {'S', {236, 236, 240}}, {'s', {172, 176, 200}},
            {'L', {255, 255, 255}}, {'C', {110, 180, 255}}, {'c', {56, 120, 220}},
            {'V', {255, 140, 0}},   {'v', {255, 214, 128}}, {'e', {170, 72, 0}},
            {'H', {236, 40, 200}},  {'h', {160, 0, 136}}};
}

// Front view (facing down). The head is shared by all frames; the body has the middle pose and
// one stride (the other stride is its mirror image).
const PixelMap frontHead = {
    "........kk.......", //
    ".......kCCk......", //
    "........kk.......", //
    ".....kkkkkkkk....", //
    "....kLLSSSSSSk...", //
    "...kLSSSSSSSSsk..", //
    "..kSkkkkkkkkkksk.", //
    "..kSkvvVVVVVVksk.", //
    "..kSkVVeVVeVVksk.", //
    "..kSkVVVVVVVVksk.", //
    "..kSskkkkkkkkssk.", //
    "...kssSSSSSSssk..", //
    "....kkkkkkkkkk...", //
};
const PixelMap frontBodyMiddle = {
    "..kSSkCCCCCCkSSk.", //
    ".kSSkSCCccCCSkSSk", //
    ".kHHkSCCCCCCSkHHk", //
    ".kHHkssSSSSsskHHk", //
    "..kkksSSkkSSskkk.", //
    "....ksSk..kSsk...", //
    "....kHHk..kHHk...", //
    "...kHHHk..kHHHk..", //
    "...kkkkk..kkkkk..", //
};
const PixelMap frontBodyStride = {
    "..kSSkCCCCCCkSSk.", //
    ".kHHkSCCccCCSkSSk", //
    ".kHHkSCCCCCCSkSSk", //
    "..kkkssSSSSsskHHk", //
    "....ksSSkkSSskHHk", //
    "....kHHk..kSskkk.", //
    "...kHHHk..kHHk...", //
    "...kkkkk..kHHHk..", //
    "..........kkkkk..", //
};

// Back view (facing up).
const PixelMap backHead = {
    "........kk.......", //
    ".......kCCk......", //
    "........kk.......", //
    ".....kkkkkkkk....", //
    "....kLLSCCSSSk...", //
    "...kLSSSCCSSSsk..", //
    "..kSSSSSCCSSSssk.", //
    "..kSSSSSCCSSSssk.", //
    "..kSSSSSCCSSSssk.", //
    "..kSsSSSCCSSsssk.", //
    "..ksssSSCCSSsssk.", //
    "...kssssssssssk..", //
    "....kkkkkkkkkk...", //
};
const PixelMap backBodyMiddle = {
    "..kSSkSSSSSSkSSk.", //
    ".kSSkkCCCCCCkkSSk", //
    ".kHHkkCccccCkkHHk", //
    ".kHHkkCCCCCCkkHHk", //
    "..kkksSkkkkSskkk.", //
    "....ksSk..kSsk...", //
    "....kSSk..kSSk...", //
    "...kHHHk..kHHHk..", //
    "...kkkkk..kkkkk..", //
};
const PixelMap backBodyStride = {
    "..kSSkSSSSSSkSSk.", //
    ".kHHkkCCCCCCkkSSk", //
    ".kHHkkCccccCkkSSk", //
    "..kkkkCCCCCCkkHHk", //
    "....ksSkkkkSskHHk", //
    "....kSSk..kSskkk.", //
    "...kHHHk..kSSk...", //
    "...kkkkk..kHHHk..", //
    "..........kkkkk..", //
};

// Side view with the face on the left; the right-facing row is its mirror image.
const PixelMap sideHead = {
    ".........kk......", //
    "........kCCk.....", //
    ".........kk......", //
    "......kkkkkkk....", //
    ".....kSSLLSSSk...", //
    "....kSSSSSSSSsk..", //
    "...kkkkkkkSSSsk..", //
    "..kvvVVVVkSSSsk..", //
    "..keVVVVVkSSSsk..", //
    "..kVVVVVVkSSssk..", //
    "..kkkkkkkkSsssk..", //
    "...kssSSSSSsssk..", //
    "....kkkkkkkkkk...", //
};
const PixelMap sideBodyMiddle = {
    "....kCCkSSkSSsk..", //
    "....kCCkSSkSSsk..", //
    "....kCckSskSssk..", //
    "....kcckHHkssk...", //
    "....kkskHHksk....", //
    ".....kSkkkkSk....", //
    ".....kSSsSSsk....", //
    "....kHHHHHHHk....", //
    "....kkkkkkkkk....", //
};
const PixelMap sideBodyStrideA = {
    "....kCCkSSkSSsk..", //
    "....kCCSkSSkSsk..", //
    "....kCcSskHHksk..", //
    "....kccsskHHkkk..", //
    "....kksssskkk....", //
    ".....ksSSSsk.....", //
    "....kSsk.kssk....", //
    "...kHHHk.khhHk...", //
    "...kkkkk.kkkkk...", //
};
const PixelMap sideBodyStrideB = {
    "....kCCkSSkSSsk..", //
    "....kCkSSkSSSsk..", //
    "...kHHkSkSSSssk..", //
    "...kHHkssSSsssk..", //
    "....kkksssssk....", //
    ".....ksSSSsk.....", //
    "....khhk.kSsk....", //
    "...khhHk.kHHHk...", //
    "...kkkkk.kkkkk...", //
};

Sprite stack(const PixelMap& head, const PixelMap& body, const Palette& palette,
             bool mirrorBody = false) {
    PixelMap map = head;
    map.insert(map.end(), body.begin(), body.end());
    Sprite full = fromMap(map, palette, "player");
    if (mirrorBody) {
        const Sprite b = mirrored(fromMap(body, palette, "player body"), true);
        Sprite top = fromMap(head, palette, "player head");
        Sprite out(17, 22);
        out.over(top, 0, 0);
        out.over(b, 0, static_cast<int>(head.size()));
        return out;
    }
    return full;
}

// ---------------------------------------------------------------------------------------------
// Death: frames 2 and 3 arms flung out, 4 and 5 the body collapsed under the helmet. Cells are
// 20 wide and centred on the middle of columns 0 to 19.
const PixelMap deathArmsOut = {
    "....................", //
    ".........kk.........", //
    "........kCCk........", //
    "......kkkkkkkk......", //
    ".....kLLSSSSSSk.....", //
    "....kLSSSSSSSSsk....", //
    "...kSkkkkkkkkkksk...", //
    "...kSkvVVVVVVVksk...", //
    "...kSkVeeVVeeVksk...", //
    "...kSkVVVVVVVVksk...", //
    "kk.kSskkkkkkkkssk.kk", //
    "kHkkkssSSSSSSssk.kHk", //
    "kHHkSkkkkkkkkkkkSkHk", //
    ".kkSSSSkCCCCkSSSSkk.", //
    "...kkkSkCccCkSkkk...", //
    ".....kSkCCCCkSk.....", //
    ".....kssSSSSssk.....", //
    "....ksSkk..kkSsk....", //
    "...ksSk......kSsk...", //
    "..kHHk........kHHk..", //
    "..kHHHk......kHHHk..", //
    "..kkkkk......kkkkk..", //
};
const PixelMap deathLump = {
    "....................", //
    "....................", //
    "....................", //
    "....................", //
    "....................", //
    "....................", //
    "......kkkkkkkk......", //
    ".....kLLSSSSSSk.....", //
    "....kLSSSSSSSSsk....", //
    "...kSkkkkkkkkkksk...", //
    "...kSkVVVVVVVVksk...", //
    "...kSkVeeVVeeVksk...", //
    "...kSskkkkkkkkssk...", //
    "..kkssSSSSSSSSsskk..", //
    ".kHkkkkkkkkkkkkkkHk.", //
    "kHHkSSSkCCCCkSSSkHHk", //
    "kHkSSSSkCccCkSSSSkHk", //
    ".kSSSSSkCCCCkSSSSSk.", //
    ".ksSSSSSkkkkSSSSSsk.", //
    "kHHsssSSSSSSSSsssHHk", //
    "kkkkkkkkkkkkkkkkkkkk", //
    "....................", //
};

// ---------------------------------------------------------------------------------------------
// Bomb: black with a grey shine, white highlights, a fuse and its spark.
//   k outline  B body  b body light  G shine  W highlight  n fuse cap  f fuse
//   Y spark yellow  O spark orange  R spark red  w spark white
const Palette bombPalette = {{'k', {0, 0, 0}},       {'B', {28, 28, 36}},    {'b', {60, 60, 76}},
                             {'G', {120, 120, 140}}, {'W', {255, 255, 255}}, {'n', {140, 140, 150}},
                             {'f', {176, 128, 72}},  {'Y', {255, 236, 64}},  {'O', {255, 150, 0}},
                             {'R', {230, 30, 0}},    {'w', {255, 255, 220}}};
const PixelMap bombSmall = {
    "...........O....", //
    ".........R..Y.R.", //
    "...........YwY..", //
    "..........OwWwO.", //
    "...........YwY..", //
    "..........f.R...", //
    ".....kkknf......", //
    "...kkBBBnnk.....", //
    "...kBGWWBBk.....", //
    "..kBGWBBBBBk....", //
    "..kBGBBBBBBk....", //
    "..kBBBBBBBBk....", //
    "..kBBBBBBBbk....", //
    "...kBBBBBbk.....", //
    "...kkBBbbkk.....", //
    ".....kkkk.......", //
};
const PixelMap bombLarge = {
    "............YwY.", //
    "..........ROwWwO", //
    "..........f.YwY.", //
    ".........f.R..O.", //
    ".....kkknf......", //
    "...kkBBBnnk.....", //
    "..kBBGWWBBBk....", //
    "..kBGWWBBBBk....", //
    ".kBGWWBBBBBBk...", //
    ".kBGWBBBBBBBk...", //
    ".kBGBBBBBBBBk...", //
    ".kBBBBBBBBBbk...", //
    "..kBBBBBBBbk....", //
    "..kBBBBBBbbk....", //
    "...kkBBbbkk.....", //
    ".....kkkk.......", //
};

// ---------------------------------------------------------------------------------------------
// Cup: gold with a light rim and dark shading.
const Palette cupPalette = {{'k', {70, 40, 0}},
                            {'Y', {255, 204, 0}},
                            {'y', {200, 140, 0}},
                            {'W', {255, 250, 200}},
                            {'o', {176, 110, 0}}};
const PixelMap cupMap = {
    "..kkkkkkkkkkk..", //
    ".kWWWWWWWWWYYk.", //
    "kkWYYYYYYYYYykk", //
    "kYkWYYYYYYYyk.k", //
    "kYkWYYYoYYYyk.k", //
    "kYkWYYoYoYYykYk", //
    ".kkWYYYoYYYykk.", //
    "...kWYYYYYyk...", //
    "...kWYYYYYyk...", //
    "....kWYYYyk....", //
    ".....kWYyk.....", //
    "......kYk......", //
    "......kYk......", //
    "......kyk......", //
    ".....kWYyk.....", //
    "....kWYYYyk....", //
    "...kkkkkkkkk...", //
    "...kWYYYYYyk...", //
    "..kWYYYYYYYyk..", //
    "..kyyyyyyyyok..", //
    "..kkkkkkkkkkk..", //
};

// ---------------------------------------------------------------------------------------------
// Bonus symbols on their 14 x 14 field ('.' is the field).
const Palette bonusPalette = {{'k', {0, 0, 0}},       {'B', {28, 28, 36}},   {'G', {120, 120, 140}},
                              {'W', {255, 255, 255}}, {'f', {176, 128, 72}}, {'Y', {255, 236, 64}},
                              {'O', {255, 150, 0}},   {'R', {220, 30, 0}},   {'w', {255, 255, 220}},
                              {'d', {90, 20, 0}}};
const PixelMap bonusBombSymbol = {
    "..........Y...", //
    ".........YwY..", //
    "........f.Y...", //
    ".......f......", //
    "....kkkk......", //
    "...kBBBBk.....", //
    "..kBGWBBBk....", //
    ".kBGWBBBBBk...", //
    ".kBGBBBBBBk...", //
    ".kBBBBBBBBk...", //
    ".kBBBBBBBBk...", //
    "..kBBBBBBk....", //
    "...kkkkkk.....", //
    "..............", //
};
const PixelMap bonusFireSymbol = {
    "......R.......", //
    ".....RR...R...", //
    ".....ROR..RR..", //
    "....ROOR.ROR..", //
    "...ROOOORROR..", //
    "..ROOYYOOOOR..", //
    "..ROYYYYYOOR..", //
    ".ROYdYYYdYOOR.", //
    ".ROYdYYYdYYOR.", //
    ".ROYYYYYYYYOR.", //
    ".ROYdYYYYdYOR.", //
    "..ROYddddYOR..", //
    "...ROYYYYOR...", //
    "....RRRRRR....", //
};

// ---------------------------------------------------------------------------------------------
// Brick: four courses of four rows, the joints staggered from course to course.
//   L light  G grey  D dark
const PixelMap brickMap = {
    "LLLLLLLDLLLLLLLD", //
    "LGGGGGGDLGGGGGGD", //
    "LGGGGGGDLGGGGGGD", //
    "DDDDDDDDDDDDDDDD", //
    "LLLDLLLLLLLDLLLL", //
    "GGGDLGGGGGGDLGGG", //
    "GGGDLGGGGGGDLGGG", //
    "DDDDDDDDDDDDDDDD", //
    "LLLLLLLDLLLLLLLD", //
    "LGGGGGGDLGGGGGGD", //
    "LGGGGGGDLGGGGGGD", //
    "DDDDDDDDDDDDDDDD", //
    "LLLDLLLLLLLDLLLL", //
    "GGGDLGGGGGGDLGGG", //
    "GGGDLGGGGGGDLGGG", //
    "DDDDDDDDDDDDDDDD", //
};

Image brickIn(Rgb light, Rgb grey, Rgb dark) {
    const Sprite s = fromMap(brickMap, {{'L', light}, {'G', grey}, {'D', dark}}, "brick");
    return s.colour;
}

// ---------------------------------------------------------------------------------------------
// Flames. A flame tile is drawn from an intensity field: 1 on the flame's spine, falling to 0
// at its edge, with a fixed ripple so the edges lick. Intensity picks the colour: white-hot,
// yellow, orange, red, then the arena background.
const Rgb flameWhite{255, 255, 214}, flameYellow{255, 226, 48}, flameOrange{255, 136, 0},
    flameRed{214, 36, 0};

// A fixed ripple, -1 to 1, repeating every 16 pixels along the flame.
double ripple(int along, int across) {
    static const char* const rows[4] = {"0+1+0-0+1+0-1-0+", "+0-1-0+1+0-0+1-0", "1+0-0+1+0-1-0+0-",
                                        "-0+1+0-0-1+0+1+0"};
    const char c = rows[(across & 3)][along & 15];
    return c == '1' ? 1.0 : c == '+' ? 0.5 : c == '-' ? -0.5 : 0.0;
}

Rgb flameColour(double intensity, bool dying) {
    if (dying) {
        intensity -= 0.12;
    }
    if (intensity >= 0.78) {
        return flameWhite;
    }
    if (intensity >= 0.56) {
        return flameYellow;
    }
    if (intensity >= 0.32) {
        return flameOrange;
    }
    if (intensity >= 0.1) {
        return flameRed;
    }
    return arenaTeal;
}

// The flame's half-width at each size, 0 (a thin dotted line) to 3 (nearly the whole cell).
const double halfWidths[4] = {1.6, 3.4, 5.0, 6.6};

// Intensity of a straight arm along x at (x, y) of the cell; the arm runs from fromX to toX
// (either may lie beyond the cell) with rounded ends.
double armIntensity(double x, double y, double fromX, double toX, int size) {
    const double hw = halfWidths[size];
    const double cx = std::clamp(x, fromX, toX);
    const double dx = x - cx, dy = y - 8.0;
    const double d = std::sqrt(dx * dx + dy * dy) / hw;
    return 1.0 - d;
}

Image flameTile(int piece, int size, bool dying) {
    Image tile(16, 16, arenaTeal);
    const double hw = halfWidths[size];
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            double v = 0;
            switch (piece) {
            case 0: { // centre: a cross with a blaze in the middle
                const double h = armIntensity(px, py, -8, 24, size);
                const double u = armIntensity(py, px, -8, 24, size);
                const double r = std::sqrt((px - 8) * (px - 8) + (py - 8) * (py - 8));
                v = std::max({h, u, 1.0 - r / (hw * 1.2)});
                break;
            }
            case 1:
                v = armIntensity(px, py, -8, 24, size);
                break; // horizontal
            case 2:
                v = armIntensity(px, py, -8, 14.5 - hw * 0.9, size);
                break; // end right
            case 3:
                v = armIntensity(16 - px, py, -8, 14.5 - hw * 0.9, size);
                break; // end left
            case 4:
                v = armIntensity(py, px, -8, 24, size);
                break; // vertical
            case 5:
                v = armIntensity(16 - py, px, -8, 14.5 - hw * 0.9, size);
                break; // end up
            case 6:
                v = armIntensity(py, px, -8, 14.5 - hw * 0.9, size);
                break; // end down
            default:
                break;
            }
            const bool vertical = piece >= 4;
            const int along = vertical ? y : x, across = vertical ? x : y;
            v += 0.16 * ripple(along, across);
            if (size == 0) {
                // The smallest flames are a sparse lattice of sparks.
                if ((x + y) % 2 != 0) {
                    continue;
                }
                if (piece == 0) {
                    const double diamond = std::abs(px - 8) + std::abs(py - 8);
                    v = diamond <= 6.5 ? 1.0 - diamond / 7.5 : 0.0;
                }
                if (v <= 0) {
                    continue;
                }
                v += 0.25;
            }
            tile.at(x, y) = flameColour(v, dying);
        }
    }
    return tile;
}

// The burning brick: the brick pattern in the colours of its stage.
Image burningBrick(int stage) {
    struct Shades {
        Rgb light, mid, dark;
    };
    const Shades teal{{120, 178, 178}, {76, 138, 138}, {30, 76, 76}};
    const Shades paleYellow{{255, 255, 224}, {250, 238, 150}, {196, 164, 60}};
    const Shades orange{{255, 204, 120}, {255, 146, 30}, {176, 72, 0}};
    const Shades red{{255, 128, 96}, {226, 36, 16}, {128, 0, 0}};
    const Shades byStage[7] = {teal, paleYellow, orange, red, orange, paleYellow, teal};
    const Shades& s = byStage[stage];
    return brickIn(s.light, s.mid, s.dark);
}

} // namespace

Sprite playerSheet(int player) {
    const Palette p = playerPalette(player);
    const Sprite frontMiddle = stack(frontHead, frontBodyMiddle, p);
    const Sprite frontStride = stack(frontHead, frontBodyStride, p);
    const Sprite frontOther = stack(frontHead, frontBodyStride, p, true);
    const Sprite backMiddle = stack(backHead, backBodyMiddle, p);
    const Sprite backStride = stack(backHead, backBodyStride, p);
    const Sprite backOther = stack(backHead, backBodyStride, p, true);
    const Sprite sideMiddle = stack(sideHead, sideBodyMiddle, p);
    const Sprite sideA = stack(sideHead, sideBodyStrideA, p);
    const Sprite sideB = stack(sideHead, sideBodyStrideB, p);

    // Columns: middle, stride, middle, other stride.
    const Sprite* rows[4][4] = {
        {&frontMiddle, &frontStride, &frontMiddle, &frontOther},
        {&backMiddle, &backStride, &backMiddle, &backOther},
        {&sideMiddle, &sideA, &sideMiddle, &sideB},
        {nullptr, nullptr, nullptr, nullptr},
    };
    Sprite sheet(68, 88);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            sheet.over(*rows[r][c], 17 * c, 22 * r);
        }
    }
    const Sprite right[4] = {mirrored(sideMiddle, true), mirrored(sideA, true),
                             mirrored(sideMiddle, true), mirrored(sideB, true)};
    for (int c = 0; c < 4; ++c) {
        sheet.over(right[c], 17 * c, 66);
    }
    return sheet;
}

Sprite playerFigure(int player) {
    return stack(frontHead, frontBodyMiddle, playerPalette(player));
}

Sprite deathSheet(int player) {
    const Palette p = playerPalette(player);
    Sprite sheet(240, 22);
    const Sprite standing = playerFigure(player);
    // A flash: the same figure in paler colours.
    Sprite flash = standing;
    for (int y = 0; y < flash.height(); ++y) {
        for (int x = 0; x < flash.width(); ++x) {
            if (flash.opaque(x, y)) {
                flash.colour.at(x, y) = mix(flash.colour.at(x, y), {255, 250, 210}, 0.45);
            }
        }
    }
    // The player cell's anchor column is 9, the death cell's 10.
    sheet.over(standing, 1, 0);
    sheet.over(flash, 21, 0);
    const Sprite arms = fromMap(deathArmsOut, p, "death arms");
    sheet.over(arms, 40, 0);
    Sprite armsUp = arms;
    for (int y = 0; y < armsUp.height(); ++y) {
        for (int x = 0; x < armsUp.width(); ++x) {
            if (armsUp.opaque(x, y)) {
                armsUp.colour.at(x, y) = mix(armsUp.colour.at(x, y), {255, 250, 210}, 0.3);
            }
        }
    }
    sheet.over(armsUp, 60, 0);
    const Sprite lump = fromMap(deathLump, p, "death lump");
    sheet.over(lump, 80, 0);
    sheet.over(lump, 100, 1);

    // Frames 6 to 11 are drawn from circles: a ball with a hole, then a ring that widens and
    // thins, in the body and hand colours.
    auto colourOf = [&p](char key) {
        for (const PaletteEntry& e : p) {
            if (e.key == key) {
                return e.colour;
            }
        }
        return black;
    };
    const Rgb body = colourOf('C'), shade = colourOf('c'), hand = colourOf('H'),
              outline = colourOf('k');
    struct Ring {
        double outer, inner;
    };
    const Ring rings[6] = {{7.0, 2.0}, {7.5, 3.5}, {8.0, 5.0}, {8.8, 6.4}, {9.4, 7.6}, {9.9, 8.8}};
    for (int f = 0; f < 6; ++f) {
        const int left = 20 * (6 + f);
        for (int y = 0; y < 22; ++y) {
            for (int x = 0; x < 20; ++x) {
                const double dx = x + 0.5 - 10.0, dy = y + 0.5 - 12.0;
                const double d = std::sqrt(dx * dx + dy * dy);
                const Ring r = rings[f];
                if (d > r.outer || d < r.inner) {
                    continue;
                }
                const double t = (d - r.inner) / std::max(0.5, r.outer - r.inner);
                Rgb c = body;
                if (r.outer - r.inner > 2.0 && (d > r.outer - 0.9 || d < r.inner + 0.9)) {
                    c = outline;
                } else if (t < 0.35) {
                    c = hand;
                } else if (dy > 0) {
                    c = shade;
                }
                sheet.put(left + x, y, c);
            }
        }
    }
    return sheet;
}

Sprite bombSheet() {
    Sprite sheet(32, 16);
    sheet.over(fromMap(bombSmall, bombPalette, "bomb"), 0, 0);
    sheet.over(fromMap(bombLarge, bombPalette, "large bomb"), 16, 0);
    return sheet;
}

Sprite cup() {
    return fromMap(cupMap, cupPalette, "cup");
}

Image bonusSheet(int kind) {
    const Sprite symbol =
        fromMap(kind == 0 ? bonusBombSymbol : bonusFireSymbol, bonusPalette, "bonus symbol");
    Image sheet(32, 16);
    const Rgb borders[2] = {bonusBorder0, bonusBorder1};
    const Rgb fields[2] = {bonusField0, bonusField1};
    for (int c = 0; c < 2; ++c) {
        sheet.fillRect(16 * c, 0, 16, 16, borders[c]);
        sheet.fillRect(16 * c + 1, 1, 14, 14, fields[c]);
        drawSprite(sheet, symbol, 16 * c + 1, 1);
    }
    return sheet;
}

Image wallTile() {
    Image tile(16, 16, greyMid);
    for (int i = 0; i < 16; ++i) {
        tile.at(i, 15) = greyDark;
        tile.at(15, i) = greyDark;
    }
    for (int i = 0; i < 15; ++i) {
        tile.at(i, 0) = greyLight;
        tile.at(0, i) = greyLight;
    }
    return tile;
}

Image brickTile() {
    return brickIn(greyLight, greyMid, greyDark);
}

Image fireSheet() {
    Image sheet(224, 128, arenaTeal);
    // Seven stages of two columns each; the flame is new in the last pair and spent in the
    // first. The size grows toward the middle pair; the dying stages burn a little redder.
    for (int column = 0; column < 14; ++column) {
        const int stage = column / 2;
        const int size = 3 - std::abs(stage - 3);
        const bool dying = stage < 3;
        for (int piece = 0; piece < 7; ++piece) {
            const Image tile = flameTile(piece, size, dying);
            sheet.paste(tile, 16 * column, 16 * piece);
        }
        sheet.paste(burningBrick(stage), 16 * column, 16 * 7);
    }
    return sheet;
}

Sprite icon() {
    Sprite out(32, 32);
    out.over(scaled(fromMap(bombLarge, bombPalette, "icon bomb"), 2), 3, 0);
    return out;
}

Sprite smallIcon() {
    Sprite out(16, 16);
    out.over(fromMap(bombLarge, bombPalette, "small icon bomb"), 1, 0);
    return out;
}

} // namespace makepictures
