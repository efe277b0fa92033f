#include "painter.h"

#include "assets.h"

#include <algorithm>
#include <climits>
#include <string>

namespace quorvane {

namespace {

constexpr int arenaSide = 304;      // 19 cells of 16 pixels
constexpr int backgroundSide = 320; // the part of `fon` copied every tick
constexpr int headerHeight = 30;    // rows of `shapka` and `pausa` that are shown
constexpr int bannerHeight = 49;    // one band of `winRaund`
constexpr int pauseBandY = 135;     // back-buffer rows of the pause band
constexpr int bannerY = 130;        // back-buffer rows of a banner

} // namespace

Painter::Painter(const MatchState& state, PictureFinder find)
    : st_(state), find_(std::move(find)) {}

PictureFinder Painter::defaultFinder() {
    return [](std::string_view name) { return assets::find(name); };
}

void Painter::loadPictures() {
    for (int i = 0; i < 7; ++i)
        pics.*pictureCatalogue[i].slot = loadPicture(find_, pictureCatalogue[i].name);
    pics.overlay = Picture{};
    for (int i = 7; i < 23; ++i)
        pics.*pictureCatalogue[i].slot = loadPicture(find_, pictureCatalogue[i].name);
    pics.backBuffer = Picture(400, 400, white);
    clockFont = loadClockFont(find_);
    // The two overlay pictures are decoded only when shown; make sure now that they are there.
    for (const char* name : {"pausa", "winRaund"})
        if (find_(name).empty())
            throw PictureError("picture '" + std::string(name) + "' is missing");
}

void Painter::loadOverlay(std::string_view name) {
    pics.overlay = loadPicture(find_, name);
}

void Painter::show() {
    if (present)
        present();
}

void Painter::drawArenaCells() {
    Picture& back = pics.backBuffer;
    const int f = st_.animTick / 5;
    const SpritePair bomb{pics.bomba, pics.bombamask};
    const int last = std::min(st_.arenaLast, tableSize - 1);
    for (int c = 0; c <= last; ++c) {
        for (int r = 0; r <= last; ++r) {
            const int x = cellSize * c;
            const int y = cellSize * r;
            switch (st_.arena[r][c]) {
            case cellWall:
                BitBlt(back, x, y, cellSize, cellSize, pics.block, 0, 0, SRCCOPY);
                break;
            case cellBrick:
                BitBlt(back, x, y, cellSize, cellSize, pics.kirpich, 0, 0, SRCCOPY);
                break;
            case cellBomb:
                drawMasked(bomb, cellSize * f, 0, cellSize, cellSize, back, x, y);
                break;
            case cellFire: {
                const FireSlot& fire = st_.fires[r][c];
                // A timer or piece outside the sheet only clips the copy away.
                const long long sx = 16LL * fire.timer;
                const long long sy = 16LL * fire.piece;
                if (sx >= INT_MIN && sx <= INT_MAX && sy >= INT_MIN && sy <= INT_MAX)
                    BitBlt(back, x, y, cellSize, cellSize, pics.fire, static_cast<int>(sx),
                           static_cast<int>(sy), SRCCOPY);
                break;
            }
            case cellBonusBomb:
                BitBlt(back, x, y, cellSize, cellSize, pics.bonusB, cellSize * f, 0, SRCCOPY);
                break;
            case cellBonusFire:
                BitBlt(back, x, y, cellSize, cellSize, pics.bonusF, cellSize * f, 0, SRCCOPY);
                break;
            default: // empty floor, or a code with no picture: the background shows
                break;
            }
        }
    }
}

void Painter::composeFrame() {
    Picture& back = pics.backBuffer;
    BitBlt(back, 0, 0, backgroundSide, backgroundSide, pics.fon, 0, 0, SRCCOPY);
    drawArenaCells();

    // Walking figures, player 2 over player 1; the walk frame and facing pick the sheet cell.
    const PlayerState* players[2] = {&st_.player1, &st_.player2};
    const SpritePair walkers[2] = {{pics.bomber1, pics.bomber1mask},
                                   {pics.bomber2, pics.bomber2mask}};
    for (int n = 0; n < 2; ++n) {
        const PlayerState& p = *players[n];
        if (p.alive && p.frame >= 0 && p.frame < 4 && p.facing >= 0 && p.facing < 4)
            drawMasked(walkers[n], 17 * p.frame, 22 * p.facing, 17, 22, back, p.x - 9, p.y - 15);
    }
    // Death animations, player 1's first. The countdown has already been made for this tick:
    // 11 shows column 0, 0 shows column 11, and -1 (column 12, off the sheet) shows nothing.
    const SpritePair deaths[2] = {{pics.b1boom, pics.b1boomMask}, {pics.b2boom, pics.b2boomMask}};
    for (int n = 0; n < 2; ++n) {
        const PlayerState& p = *players[n];
        const int d = p.deathTimer;
        if (d >= 0 && d <= 11)
            drawMasked(deaths[n], 20 * (11 - d), 0, 20, 22, back, p.x - 10, p.y - 15);
    }

    BitBlt(Image1, 0, arenaTop, arenaSide, arenaSide, back, 0, 0, SRCCOPY);
    drawClock();
    show();
}

void Painter::drawClock() {
    char text[clockTextCapacity];
    const int n = clockText(st_.clockMin, st_.clockSec, text);
    const Picture& strip = clockFont.strip;
    const int h = strip.height();
    int x = clockX;
    for (int i = 0; i < n; ++i) {
        if (const ClockGlyph* g = clockFont.glyph(text[i])) {
            BitBlt(Image1, x, clockY, g->advance, h, strip, g->x, 0, SRCCOPY);
            x += g->advance;
        }
    }
    // A text narrower than one drawn before (10:00, then 9:59): the trailing blank stretches
    // over the rest of the old box.
    const ClockGlyph* blank = clockFont.glyph(' ');
    while (blank != nullptr && blank->advance > 0 && x < clockReach_) {
        const int w = std::min(blank->advance, clockReach_ - x);
        BitBlt(Image1, x, clockY, w, h, strip, blank->x, 0, SRCCOPY);
        x += w;
    }
    clockReach_ = std::max(clockReach_, x);
}

void Painter::drawHeader() {
    BitBlt(Image1, 0, 0, imageWidth, headerHeight, pics.shapka, 0, 0, SRCCOPY);
    clockReach_ = 0;
    const SpritePair cup{pics.kubok, pics.kubokMaska};
    drawMasked({pics.bomber1, pics.bomber1mask}, 0, 0, 17, 22, Image1, 4, 4);
    // Cups grow from each icon toward the middle; past the window's edge nothing more shows.
    for (int i = 1; i <= st_.wins1 && 4 + 20 * i < imageWidth; ++i)
        drawMasked(cup, 0, 0, 15, 21, Image1, 4 + 20 * i, 5);
    drawMasked({pics.bomber2, pics.bomber2mask}, 0, 0, 17, 22, Image1, 283, 4);
    for (int i = 1; i <= st_.wins2 && 283 - 20 * i > -15; ++i)
        drawMasked(cup, 0, 0, 15, 21, Image1, 283 - 20 * i, 5);
    show();
}

void Painter::Menuha() {
    Picture& back = pics.backBuffer;
    if (st_.screen == screenMenu) {
        BitBlt(back, 0, 0, imageWidth, imageHeight, pics.MENU, 0, 0, SRCCOPY);
        const long long y = 90LL + 30LL * st_.menuItem;
        if (y >= INT_MIN && y <= INT_MAX)
            drawMasked({pics.menuramka, pics.menuramkamaska}, 0, 0, 108, 29, back, 97,
                       static_cast<int>(y));
    } else {
        BitBlt(back, 0, 0, imageWidth, imageHeight, pics.help, 0, 0, SRCCOPY);
    }
    BitBlt(Image1, 0, 0, imageWidth, imageHeight, back, 0, 0, SRCCOPY);
    clockReach_ = 0;
    show();
}

void Painter::drawPauseBand() {
    loadOverlay("pausa");
    BitBlt(pics.backBuffer, 0, pauseBandY, arenaSide, headerHeight, pics.overlay, 0, 0, SRCCOPY);
    BitBlt(Image1, 0, arenaTop, arenaSide, arenaSide, pics.backBuffer, 0, 0, SRCCOPY);
    show();
}

void Painter::drawRoundBanner(int band) {
    loadOverlay("winRaund");
    const long long sy = static_cast<long long>(bannerHeight) * band;
    if (sy >= INT_MIN && sy <= INT_MAX)
        BitBlt(pics.backBuffer, 0, bannerY, arenaSide, bannerHeight, pics.overlay, 0,
               static_cast<int>(sy), SRCCOPY);
    BitBlt(Image1, 0, arenaTop, arenaSide, arenaSide, pics.backBuffer, 0, 0, SRCCOPY);
    show();
}

} // namespace quorvane
