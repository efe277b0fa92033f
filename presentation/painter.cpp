#include "presentation/painter.h"

#include "assets/assets.h"
#include "presentation/pixel_rows.h"

#include <algorithm>
#include <climits>
#include <string>

namespace quorvane {

namespace {

constexpr int arenaSide = 304;      // 19 cells of 16 pixels
constexpr int backgroundSide = 320; // the part of the background picture copied every tick
constexpr int headerHeight = 30;    // rows of `shapka` and `pausa` that are shown
constexpr int bannerHeight = 49;    // one band of `winRaund`
constexpr int pauseBandY = 135;     // back-buffer rows of the pause band
constexpr int bannerY = 130;        // back-buffer rows of a banner
// The online game's waiting band at the foot of the help picture.
constexpr int waitingBandHeight = 58;
constexpr int waitingBandTop = 306;

} // namespace

Painter::Painter(const MatchState& state, BitmapDecoder decode, PictureFinder find)
    : st_(&state), decode_(std::move(decode)), find_(std::move(find)) {}

PictureFinder Painter::defaultFinder() {
    return [](std::string_view name) { return assets::find(name); };
}

void Painter::loadPictures() {
    const auto load = [this](int i) {
        pics.*pictureCatalogue[i].slot =
            loadPicture(find_, decode_, pictureNameIn(language_, pictureCatalogue[i].name, find_));
    };
    for (int i = 0; i < 7; ++i)
        load(i);
    pics.overlay = Picture{};
    for (int i = 7; i < 23; ++i)
        load(i);
    menuIn_ = helpIn_ = language_;
    pics.backBuffer = Picture(400, 400, white);
    clockFont = loadClockFont(find_, decode_);
    // The two overlay pictures are decoded only when shown; make sure now that they are there.
    for (const char* name : {"pausa", "winRaund"})
        if (find_(name).empty())
            throw PictureError("picture '" + std::string(name) + "' is missing");
}

void Painter::loadOverlay(std::string_view name) {
    pics.overlay = loadPicture(find_, decode_, pictureNameIn(language_, name, find_));
}

void Painter::loadWithWords(Picture& slot, std::optional<Language>& shownIn,
                            std::string_view name) {
    if (shownIn == language_)
        return;
    slot = loadPicture(find_, decode_, pictureNameIn(language_, name, find_));
    shownIn = language_;
}

void Painter::showWaiting(bool waiting) {
    if (waiting)
        loadWithWords(waitingBand_, waitingBandIn_, "ozhidanie");
    waiting_ = waiting;
}

void Painter::show() {
    if (present)
        present();
}

namespace {

// Whether a 16 x 16 source rectangle lies wholly on its picture.
bool tileOnSheet(const Picture& sheet, long long sx, long long sy) {
    return sx >= 0 && sy >= 0 && sx + cellSize <= sheet.width() && sy + cellSize <= sheet.height();
}

} // namespace

// The picture of one cell over the background at (16c, 16r): nothing for empty floor and for
// codes without a picture, the opaque tile, or the bomb over the background. Clipped to the
// sheets like every copy.
struct Painter::CellTile {
    const Picture* tile = nullptr; // the opaque tile's sheet, or nullptr
    long long sx = 0;
    long long sy = 0;
    bool bomb = false;
};

Painter::CellTile Painter::cellTile(int r, int c, int f) const {
    CellTile t;
    switch (st_->arena[r][c]) {
    case cellWall:
        t.tile = &pics.wall;
        break;
    case cellBrick:
        t.tile = &pics.brick;
        break;
    case cellBomb:
        t.bomb = true;
        break;
    case cellFire:
        t.tile = &pics.flames;
        t.sx = 16LL * st_->fires[r][c].timer;
        t.sy = 16LL * static_cast<int>(st_->fires[r][c].piece);
        break;
    case cellBonusBomb:
        t.tile = &pics.bonusBomb;
        t.sx = cellSize * f;
        break;
    case cellBonusFire:
        t.tile = &pics.bonusFire;
        t.sx = cellSize * f;
        break;
    default: // empty floor, or a code with no picture: the background shows
        break;
    }
    return t;
}

// One cell with the rectangle copy: the background where it shows, then the tile or the bomb.
void Painter::drawCell(int r, int c, int f) {
    Picture& back = pics.backBuffer;
    const int x = cellSize * c;
    const int y = cellSize * r;
    const CellTile t = cellTile(r, c, f);
    if (t.tile == nullptr || !tileOnSheet(*t.tile, t.sx, t.sy))
        copyRectangle(back, x, y, cellSize, cellSize, pics.background, x, y, CopyMode::replace);
    if (t.bomb)
        drawMasked({pics.bomb, pics.bombMask}, cellSize * f, 0, cellSize, cellSize, back, x, y);
    else if (t.tile != nullptr && t.sx >= INT_MIN && t.sx <= INT_MAX && t.sy >= INT_MIN &&
             t.sy <= INT_MAX) // a flame timer out of range only clips its tile away
        copyRectangle(back, x, y, cellSize, cellSize, *t.tile, static_cast<int>(t.sx),
                      static_cast<int>(t.sy), CopyMode::replace);
}

// The background and the cell tiles: the same picture as the background copied over the arena
// first and then each cell's tile (the background copy, one 16 x 16 copy or masked draw per cell),
// built with less memory traffic. Tiles do not overlap, so the order of the cells does not
// show; an opaque tile that lies wholly on its sheet hides the background under it, so the
// background is copied only where it shows. The arena is built one pixel row at a time across
// a row of cells, which walks every picture in address order. (The back buffer's columns and
// rows 304 to 319, which are never shown, are left as they were.)
void Painter::drawArenaCells() {
    Picture& back = pics.backBuffer;
    const Picture& background = pics.background;
    const int f = st_->animTick / 5;
    const int last = std::min(st_->arenaLast, tableSize - 1);
    if (last < tableSize - 3) // an arena smaller than 19 x 19: the rest shows the background
        copyRectangle(back, 0, 0, backgroundSide, backgroundSide, background, 0, 0,
                      CopyMode::replace);
    if (last < 0)
        return;
    const int side = cellSize * (last + 1);
    if (back.width() < side || back.height() < side || background.width() < side ||
        background.height() < side) {
        for (int r = 0; r <= last; ++r)
            for (int c = 0; c <= last; ++c)
                drawCell(r, c, f);
        return;
    }

    const bool bombOnSheet =
        tileOnSheet(pics.bomb, cellSize * f, 0) && tileOnSheet(pics.bombMask, cellSize * f, 0);
    const Pixel* bombColour = bombOnSheet ? pics.bomb.row(0) + cellSize * f : nullptr;
    const Pixel* bombMask = bombOnSheet ? pics.bombMask.row(0) + cellSize * f : nullptr;
    const int bombColourStride = pics.bomb.width();
    const int bombMaskStride = pics.bombMask.width();

    struct Source {
        const Pixel* tile; // top row of the opaque tile; nullptr: the background
        int stride;
        bool bomb;
    };
    for (int r = 0; r <= last; ++r) {
        Source cells[tableSize];
        int deferred[tableSize]; // cells whose picture lies partly off its sheet
        int deferredCount = 0;
        for (int c = 0; c <= last; ++c) {
            const CellTile t = cellTile(r, c, f);
            if (t.tile != nullptr && tileOnSheet(*t.tile, t.sx, t.sy)) {
                cells[c] =
                    Source{t.tile->row(static_cast<int>(t.sy)) + t.sx, t.tile->width(), false};
            } else {
                cells[c] = Source{nullptr, 0, t.bomb && bombOnSheet};
                if (t.tile != nullptr || (t.bomb && !bombOnSheet))
                    deferred[deferredCount++] = c;
            }
        }
        const int y = cellSize * r;
        for (int j = 0; j < cellSize; ++j) {
            Pixel* to = back.row(y + j);
            const Pixel* under = background.row(y + j);
            for (int c = 0; c <= last; ++c, to += cellSize, under += cellSize) {
                const Source& s = cells[c];
                if (s.tile != nullptr) {
                    rows::copy16(to, s.tile + j * s.stride);
                } else {
                    rows::copy16(to, under);
                    if (s.bomb) {
                        rows::or16(to, bombMask + j * bombMaskStride);
                        rows::and16(to, bombColour + j * bombColourStride);
                    }
                }
            }
        }
        for (int k = 0; k < deferredCount; ++k)
            drawCell(r, deferred[k], f);
    }
}

void Painter::composeFrame() {
    Picture& back = pics.backBuffer;
    drawArenaCells();

    // Walking figures, player 2 over player 1; the walk frame and facing pick the sheet cell.
    const PlayerState* players[2] = {&st_->player1, &st_->player2};
    const SpritePair walkers[2] = {{pics.player1Sheet, pics.player1SheetMask},
                                   {pics.player2Sheet, pics.player2SheetMask}};
    for (int n = 0; n < 2; ++n) {
        const PlayerState& p = *players[n];
        if (p.alive && p.frame >= 0 && p.frame < 4 && static_cast<int>(p.facing) >= 0 &&
            static_cast<int>(p.facing) < 4)
            drawMasked(walkers[n], 17 * p.frame, 22 * static_cast<int>(p.facing), 17, 22, back,
                       p.x - 9, p.y - 15);
    }
    // Death animations, player 1's first. The countdown has already been made for this tick:
    // 11 shows column 0, 0 shows column 11, and -1 (column 12, off the sheet) shows nothing.
    const SpritePair deaths[2] = {{pics.player1Death, pics.player1DeathMask},
                                  {pics.player2Death, pics.player2DeathMask}};
    for (int n = 0; n < 2; ++n) {
        const PlayerState& p = *players[n];
        const int d = p.deathTimer;
        if (d >= 0 && d <= 11)
            drawMasked(deaths[n], 20 * (11 - d), 0, 20, 22, back, p.x - 10, p.y - 15);
    }

    copyRectangle(image, 0, arenaTop, arenaSide, arenaSide, back, 0, 0, CopyMode::replace);
    drawClock();
    show();
}

void Painter::drawClock() {
    char text[clockTextCapacity];
    const int n = clockText(st_->clockMin, st_->clockSec, text);
    const Picture& strip = clockFont.strip;
    const int h = strip.height();
    int x = clockX;
    for (int i = 0; i < n; ++i) {
        if (const ClockGlyph* g = clockFont.glyph(text[i])) {
            copyRectangle(image, x, clockY, g->advance, h, strip, g->x, 0, CopyMode::replace);
            x += g->advance;
        }
    }
    // A text narrower than one drawn before (10:00, then 9:59): the trailing blank stretches
    // over the rest of the old box.
    const ClockGlyph* blank = clockFont.glyph(' ');
    while (blank != nullptr && blank->advance > 0 && x < clockReach_) {
        const int w = std::min(blank->advance, clockReach_ - x);
        copyRectangle(image, x, clockY, w, h, strip, blank->x, 0, CopyMode::replace);
        x += w;
    }
    clockReach_ = std::max(clockReach_, x);
}

void Painter::drawHeader() {
    copyRectangle(image, 0, 0, imageWidth, headerHeight, pics.header, 0, 0, CopyMode::replace);
    clockReach_ = 0;
    const SpritePair cup{pics.cup, pics.cupMask};
    drawMasked({pics.player1Sheet, pics.player1SheetMask}, 0, 0, 17, 22, image, 4, 4);
    // Cups grow from each icon toward the middle; past the window's edge nothing more shows.
    for (int i = 1; i <= st_->wins1 && 4 + 20 * i < imageWidth; ++i)
        drawMasked(cup, 0, 0, 15, 21, image, 4 + 20 * i, 5);
    drawMasked({pics.player2Sheet, pics.player2SheetMask}, 0, 0, 17, 22, image, 283, 4);
    for (int i = 1; i <= st_->wins2 && 283 - 20 * i > -15; ++i)
        drawMasked(cup, 0, 0, 15, 21, image, 283 - 20 * i, 5);
    show();
}

void Painter::drawMenuOrHelp() {
    Picture& back = pics.backBuffer;
    if (st_->screen == Screen::menu) {
        loadWithWords(pics.menu, menuIn_, "MENU");
        copyRectangle(back, 0, 0, imageWidth, imageHeight, pics.menu, 0, 0, CopyMode::replace);
        const long long y = 90LL + 30LL * st_->menuItem;
        if (y >= INT_MIN && y <= INT_MAX)
            drawMasked({pics.menuFrame, pics.menuFrameMask}, 0, 0, 108, 29, back, 97,
                       static_cast<int>(y));
    } else {
        loadWithWords(pics.help, helpIn_, "help");
        if (waiting_)
            loadWithWords(waitingBand_, waitingBandIn_, "ozhidanie");
        copyRectangle(back, 0, 0, imageWidth, imageHeight, pics.help, 0, 0, CopyMode::replace);
        if (waiting_)
            copyRectangle(back, 0, waitingBandTop, imageWidth, waitingBandHeight, waitingBand_, 0,
                          0, CopyMode::replace);
    }
    copyRectangle(image, 0, 0, imageWidth, imageHeight, back, 0, 0, CopyMode::replace);
    clockReach_ = 0;
    show();
}

void Painter::drawPauseBand() {
    loadOverlay("pausa");
    copyRectangle(pics.backBuffer, 0, pauseBandY, arenaSide, headerHeight, pics.overlay, 0, 0,
                  CopyMode::replace);
    copyRectangle(image, 0, arenaTop, arenaSide, arenaSide, pics.backBuffer, 0, 0,
                  CopyMode::replace);
    show();
}

void Painter::drawRoundBanner(Banner banner) {
    loadOverlay("winRaund");
    const long long sy = static_cast<long long>(bannerHeight) * static_cast<int>(banner);
    if (sy >= INT_MIN && sy <= INT_MAX)
        copyRectangle(pics.backBuffer, 0, bannerY, arenaSide, bannerHeight, pics.overlay, 0,
                      static_cast<int>(sy), CopyMode::replace);
    copyRectangle(image, 0, arenaTop, arenaSide, arenaSide, pics.backBuffer, 0, 0,
                  CopyMode::replace);
    show();
}

} // namespace quorvane
