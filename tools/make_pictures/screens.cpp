/*
 * Draws the pictures with lettering and the pieces laid over them (menus, help, waiting and pause
 * bands, round banners, menu frames) and the clock's glyph strip with its C++ header. Each picture
 * starts as a header-navy Image, gets the title, DejaVu lettering from lettering.h and figures or
 * tiles from sprites.cpp, then runs require checks on the ink boxes drawText returns, so a change
 * of font or layout throws instead of writing a picture whose words collide. The main menu and
 * help key positions come from quorvane::layout in page_layouts.h, which the game reads too, so
 * frames and redrawn key caps land where the pictures put them. clockFontHeader must be given the
 * same ClockFont whose strip is written, or the header's offsets will not match the bitmap.
 */
#include "tools/make_pictures/screens.h"

#include "presentation/page_layouts.h"
#include "tools/make_pictures/lettering.h"
#include "tools/make_pictures/sprites.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace makepictures {

namespace {

const Rgb menuGrey{200, 200, 212};
const Rgb captionGrey{170, 176, 200};
const Rgb titleOutline{214, 64, 0};
const Rgb titleShadow{120, 16, 0};
const Rgb levelGold{255, 196, 64};

// A failed check throws std::runtime_error with the "layout check failed: " prefix, so the caller
// gets no picture at all rather than a wrong one.
void require(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error("layout check failed: " + what);
    }
}

// The words of a picture in the language it is drawn in.
const char* say(Language language, const char* russian, const char* english) {
    return language == Language::russian ? russian : english;
}

// Lettering that must keep between two columns, as the keys and the other lettering of its
// picture leave room for it.
void requireBetween(const InkBox& box, int left, int right, const std::string& what) {
    // Both bounds are inclusive columns: ink from left through right passes.
    require(box.left >= left && box.right <= right,
            what + " spans x " + std::to_string(box.left) + ".." + std::to_string(box.right) +
                ", outside " + std::to_string(left) + ".." + std::to_string(right));
}

// The game's title: white letters with a fiery outline and a shadow, filling rows 26 to 91.
void drawTitle(Image& screen) {
    // The letters are scaled to fit a fixed band rather than drawn at a font size, so the title
    // fills rows 26 to 91 whatever the font's metrics.
    const int top = 26, bottom = 91, outline = 2, shadowDown = 3, shadowRight = 2;
    const Font big("DejaVuSansCondensed-Bold.ttf", 240);
    const Coverage line = renderLine(big, "Quorvane", 8);
    // Cropping to the ink drops the line's empty margins, so the scale below works on the letters'
    // own height and width.
    const Coverage ink = cropped(line, inkBox(line));
    // 66 rows from 26 to 91, less an outline on each side and the shadow's drop: 66 - 4 - 3 = 59
    // rows of letters.
    const int letterHeight = bottom - top + 1 - 2 * outline - shadowDown;
    const int maxWidth = screen.width - 12 - 2 * outline - shadowRight;
    // Keeps the ink's proportions, but never wider than the screen leaves: for 304 columns the cap
    // is 304 - 12 - 4 - 2 = 286, so ink of 1000 by 200 would give 295 and be held to 286.
    const int letterWidth = std::min(
        maxWidth,
        static_cast<int>(std::lround(static_cast<double>(ink.width) * letterHeight / ink.height)));
    const Coverage letters = resampled(ink, letterWidth, letterHeight);
    const Coverage rim = dilated(letters, outline);
    // Centres the rim together with its shadow's offset: a rim 290 wide gives (304 - 290 - 2) / 2
    // = 7.
    const int left = (screen.width - rim.width - shadowRight) / 2;
    // Painted in this order so the outline covers most of the shadow and the white letters cover
    // the inside of the outline.
    paint(screen, rim, left + shadowRight, top + shadowDown, titleShadow);
    paint(screen, rim, left, top, titleOutline);
    paint(screen, letters, left + outline, top + outline, white);
}

// A key cap: a white outlined box with its label in the middle.
void drawKey(Image& screen, const Font& font, int x, int y, int w, int h,
             const std::string& label) {
    for (int i = 0; i < w; ++i) {
        screen.set(x + i, y, white);
        screen.set(x + i, y + h - 1, white);
    }
    for (int j = 0; j < h; ++j) {
        screen.set(x, y + j, white);
        screen.set(x + w - 1, y + j, white);
    }
    // Round the corners a little.
    screen.set(x, y, headerNavy);
    // The corners are set back to headerNavy, which only looks rounded because every key is drawn
    // on the navy background.
    screen.set(x + w - 1, y, headerNavy);
    screen.set(x, y + h - 1, headerNavy);
    screen.set(x + w - 1, y + h - 1, headerNavy);
    const Coverage line = renderLine(font, label);
    const InkBox box = inkBox(line);
    const Coverage ink = cropped(line, box);
    // Integer halving centres the label's ink, with an odd spare pixel going to the right and
    // bottom.
    paint(screen, ink, x + (w - ink.width) / 2, y + (h - ink.height) / 2, white);
}

// A strip of the arena under the menu: a blast going off between the two players.
void drawArenaStrip(Image& screen, int top) {
    // Three rows of 16-pixel cells, 19 across: 19 * 16 = 304 columns and 48 rows, walls along the
    // top and bottom rows.
    const Image wall = wallTile(), brick = brickTile(), fire = fireSheet();
    const Image bonusBomb = bonusSheet(0), bonusFire = bonusSheet(1);
    const Sprite bombs = bombSheet(), p1 = playerSheet(1), p2 = playerSheet(2);
    screen.fillRect(0, top, 304, 48, arenaTeal);
    for (int c = 0; c < 19; ++c) {
        screen.paste(wall, 16 * c, top);
        screen.paste(wall, 16 * c, top + 32);
    }
    // W wall, # brick, b and f bonuses, o bomb, < - + > flames, % burning brick.
    const std::string row = "W#.b#f<--+--%.o..#W";
    // Column 7 of fireSheet is stage 3, the largest flame; the fire sheet's rows are its pieces,
    // so '<' takes piece 3 (end left), '-' 1 (horizontal), '+' 0 (centre), '>' 2 (end right) and
    // '%' row 7 (the burning brick).
    const int y = top + 16, stage = 7;
    for (int c = 0; c < 19; ++c) {
        const int x = 16 * c;
        // The row string has exactly 19 characters, one per column; '.' falls to default and
        // leaves the teal floor.
        switch (row[static_cast<std::size_t>(c)]) {
        case 'W':
            screen.paste(wall, x, y);
            break;
        case '#':
            screen.paste(brick, x, y);
            break;
        case 'b':
            // Only the first 16 by 16 cell of the bonus sheet, the one in bonusBorder0's colours.
            screen.paste(bonusBomb, 0, 0, 16, 16, x, y);
            break;
        case 'f':
            screen.paste(bonusFire, 0, 0, 16, 16, x, y);
            break;
        case 'o':
            // The first 16 columns of bombSheet are the small bomb; it is copied into its own
            // sprite so drawSprite keeps its transparent pixels.
            drawSprite(
                screen,
                [&] {
                    Sprite cell(16, 16);
                    cell.over(bombs, 0, 0);
                    return cell;
                }(),
                x, y);
            break;
        case '<':
            screen.paste(fire, 16 * stage, 16 * 3, 16, 16, x, y);
            break;
        case '-':
            screen.paste(fire, 16 * stage, 16 * 1, 16, 16, x, y);
            break;
        case '+':
            screen.paste(fire, 16 * stage, 16 * 0, 16, 16, x, y);
            break;
        case '>':
            screen.paste(fire, 16 * stage, 16 * 2, 16, 16, x, y);
            break;
        case '%':
            screen.paste(fire, 16 * stage, 16 * 7, 16, 16, x, y);
            break;
        default:
            break;
        }
    }
    // Player 1 walks right in cell 2, player 2 faces left in cell 16 (anchor 9, 15 of a cell).
    auto cell = [](const Sprite& sheet, int column, int facing) {
        Sprite s(17, 22);
        for (int j = 0; j < 22; ++j) {
            for (int i = 0; i < 17; ++i) {
                if (sheet.opaque(17 * column + i, 22 * facing + j)) {
                    s.put(i, j, sheet.colour.at(17 * column + i, 22 * facing + j));
                }
            }
        }
        return s;
    };
    // Puts the frame's anchor (9, 15) on the centre of its cell: player 1 at x 32 + 8 - 9 = 31 and
    // y top + 16 + 8 - 15 = top + 9, so the head rises into the wall row above.
    drawSprite(screen, cell(p1, 1, 3), 16 * 2 + 8 - 9, y + 8 - 15);
    drawSprite(screen, cell(p2, 0, 2), 16 * 16 + 8 - 9, y + 8 - 15);
}

} // namespace

Image arenaBackground() {
    return Image(400, 400, arenaTeal);
}

Image headerBand() {
    return Image(304, 31, headerNavy);
}

Image menuScreen(Language language) {
    Image screen(304, 364, headerNavy);
    drawTitle(screen);

    // The three entries: grey capitals 15 rows high, centred between x 105 and 196 (the
    // Russian ones' descenders reach lower, still inside the frame round the entry).
    const Font entries("DejaVuSans.ttf", 20);
    struct Entry {
        const char* text;
        int top;
        int lastRow;
    };
    // lastRow is the exact bottom ink row each word must end on; the Russian words with descenders
    // end lower, 174 for ПОМОЩЬ against 171 for HELP.
    const Entry russian[3] = {{"СТАРТ", 128, 142}, {"ПОМОЩЬ", 157, 174}, {"ВЫХОД", 187, 204}};
    const Entry english[3] = {{"START", 128, 142}, {"HELP", 157, 171}, {"EXIT", 187, 201}};
    for (const Entry& e : language == Language::russian ? russian : english) {
        const InkBox box = drawText(screen, entries, e.text, 151, 0, e.top, menuGrey, -2, true);
        require(box.left >= 105 && box.right <= 196, std::string(e.text) + " spans x " +
                                                         std::to_string(box.left) + ".." +
                                                         std::to_string(box.right));
        require(box.bottom == e.lastRow,
                std::string(e.text) + " ends on row " + std::to_string(box.bottom));
    }

    // The two players beside the entries.
    drawSprite(screen, scaled(playerFigure(1), 3), 22, 132);
    // playerFigure is 17 columns wide, 51 at three times, so 304 - 22 - 51 leaves player 2 the
    // same 22-column margin on the right as player 1 on the left.
    drawSprite(screen, mirrored(scaled(playerFigure(2), 3)), 304 - 22 - 51, 132);

    // The strip fills rows 256 to 303, between the entries and the credits line.
    drawArenaStrip(screen, 256);

    const Font small("DejaVuSans.ttf", 12);
    const InkBox credits =
        drawText(screen, small, "Quorvane v.1.1 – two players, one keyboard", 152, 0, 349, white);
    require(credits.bottom <= 360, "credits line ends on row " + std::to_string(credits.bottom));
    return screen;
}

Image mainMenuScreen(Language language) {
    namespace at = quorvane::layout::mainMenu;
    Image screen(304, 364, headerNavy);
    drawTitle(screen);

    // Seven entries in the old menu's lettering, closer together (a wider space where the
    // tight letters would join two words); the computer's is followed by a band the game
    // writes its level into.
    const Font entries("DejaVuSans.ttf", 20);
    const char* const russian[at::entryCount] = {"СТАРТ",     "КОМПЬЮТЕР", "ПО  СЕТИ", "ПОВТОРЫ",
                                                 "НАСТРОЙКИ", "ПОМОЩЬ",    "ВЫХОД"};
    const char* const english[at::entryCount] = {"START",   "COMPUTER", "ONLINE", "REPLAYS",
                                                 "OPTIONS", "HELP",     "EXIT"};
    const char* const* words = language == Language::russian ? russian : english;
    for (int i = 0; i < at::entryCount; ++i) {
        const int top = at::entryTop(i);
        const InkBox box =
            drawText(screen, entries, words[i], at::centreX, 0, top, menuGrey, -2, true);
        // Inside the frame's opening, clear of its two-pixel edge by a pixel at least.
        requireBetween(box, at::frameLeft + 3, at::frameLeft + at::frameWidth - 4, words[i]);
        // An entry's ink must start exactly on its row and may drop at most two rows past the
        // capitals, which leaves room for descenders.
        require(box.top == top && box.bottom <= top + at::capitalRows + 2,
                std::string(words[i]) + " spans rows " + std::to_string(box.top) + ".." +
                    std::to_string(box.bottom));
        require(box.bottom <= at::frameTop(i) + at::frameHeight - 4,
                std::string(words[i]) + " reaches the frame's lower edge");
    }
    // Row 91 is the title's last row, so the first frame must start below it.
    require(at::frameTop(0) > 91, "the first entry's frame reaches the title");
    // The band the game writes the computer's level into must fit wholly in the gap between that
    // entry's frame and the next one.
    require(at::levelBandTop >= at::frameTop(at::computerEntry) + at::frameHeight &&
                at::levelBandTop + at::levelBandHeight <= at::frameTop(at::computerEntry + 1),
            "the level's band overlaps a frame");

    // The two players beside the entries, level with the middle of the list.
    const int figuresTop = (at::entryTop(0) + at::entryTop(at::entryCount - 1) + 18) / 2 - 33;
    drawSprite(screen, scaled(playerFigure(1), 3), 22, figuresTop);
    drawSprite(screen, mirrored(scaled(playerFigure(2), 3)), 304 - 22 - 51, figuresTop);
    // Player 1's figure ends at column 22 + 51 = 73 and player 2's starts at 304 - 73 = 231; the
    // frame must stay between them.
    require(22 + 51 < at::frameLeft && at::frameLeft + at::frameWidth <= 304 - 22 - 51,
            "the frame reaches the players' figures");

    require(at::stripTop > at::frameTop(at::entryCount - 1) + at::frameHeight,
            "the arena strip reaches the last entry's frame");
    drawArenaStrip(screen, at::stripTop);

    const Font small("DejaVuSans.ttf", 12);
    const InkBox credits = drawText(screen, small, "Quorvane v.1.1 – two players, one keyboard",
                                    152, 0, at::creditsTop, white);
    require(credits.bottom <= 360, "credits line ends on row " + std::to_string(credits.bottom));
    return screen;
}

// Drawn by itself in band-local rows; the game lays it over the help picture from row
// waitingBandTop.
Image waitingBand(Language language) {
    Image band(304, waitingBandHeight, headerNavy);
    const Font title("DejaVuSans-Bold.ttf", 14);
    const Font text("DejaVuSans.ttf", 12);
    const InkBox waiting =
        drawText(band, title, say(language, "Ожидание соперника…", "Waiting for the other player…"),
                 152, 0, 8, levelGold);
    const InkBox cancel =
        drawText(band, text, say(language, "Esc — отмена", "Esc — cancel"), 152, 0, 34, white);
    require(waiting.top >= 0 && cancel.bottom < waitingBandHeight,
            "the waiting band's lettering leaves the band");
    requireBetween(waiting, 4, 299, "the waiting band's title");
    // Below the bomb keys' row of the help picture (rows 256 to 275 and their caption).
    require(waitingBandTop > 290 && waitingBandTop + waitingBandHeight <= 364,
            "the waiting band leaves the foot of the help picture");
    return band;
}

Image helpScreen(Language language) {
    Image screen(304, 364, headerNavy);
    drawTitle(screen);
    const Font caption("DejaVuSans-Bold.ttf", 14);
    const Font text("DejaVuSans.ttf", 12);
    const Font keys("DejaVuSans-Bold.ttf", 12);

    // The two players either side of the caption, each named below.
    drawSprite(screen, scaled(playerFigure(1), 2), 22, 100);
    drawSprite(screen, mirrored(scaled(playerFigure(2), 2)), 304 - 22 - 34, 100);
    // The caption must stay clear of both two-times figures: from 22 + 34 + 4 = 60 to 304 - 22 -
    // 34 - 5 = 243.
    requireBetween(
        drawText(screen, caption, say(language, "Управление", "Controls"), 152, 0, 114, white),
        22 + 34 + 4, 304 - 22 - 34 - 5, "the help's caption");
    requireBetween(
        drawText(screen, text, say(language, "Игрок 1", "Player 1"), 39, 0, 150, captionGrey), 2,
        151, "player 1's name");
    requireBetween(
        drawText(screen, text, say(language, "Игрок 2", "Player 2"), 304 - 39, 0, 150, captionGrey),
        152, 301, "player 2's name");

    // Running: T above F G H for player 1, the arrows for player 2, the caption between them.
    // The caps stand where the help page redraws a rebound key's (page_layouts.h).
    namespace caps = quorvane::layout::helpKeys;
    const int k = caps::cap, gap = caps::gap;
    const int runTop = caps::runTop;
    const int p1 = caps::player1Left, p2 = caps::player2Left;
    // Up, down, left, right and the bomb of each player, as the settings order them.
    const char* const labels[2][5] = {{"T", "G", "F", "H", "Q"}, {"↑", "↓", "←", "→", "+"}};
    for (int player = 1; player <= 2; ++player)
        for (int control = 0; control < 4; ++control) {
            const caps::CapPlace place = caps::capOf(player, control);
            drawKey(screen, keys, place.x, place.y, k, k, labels[player - 1][control]);
        }
    // Between the two players' keys.
    const int wordsLeft = p1 + 3 * k + 2 * gap + 4, wordsRight = p2 - 5;
    requireBetween(
        drawText(screen, text, say(language, "Бежать на", "Run in"), 152, 0, runTop + 8, white),
        wordsLeft, wordsRight, "running's first line");
    requireBetween(drawText(screen, text, say(language, "все 4 стороны", "all four directions"),
                            152, 0, runTop + 24, white),
                   wordsLeft, wordsRight, "running's second line");

    // Placing a bomb: Q and the plus of the number pad.
    const int bombTop = caps::bombTop;
    for (int player = 1; player <= 2; ++player) {
        const caps::CapPlace place = caps::capOf(player, 4);
        drawKey(screen, keys, place.x, place.y, k, k, labels[player - 1][4]);
    }
    requireBetween(drawText(screen, text, say(language, "Ставить бомбу", "Drop a bomb"), 152, 0,
                            bombTop + 5, white),
                   wordsLeft, wordsRight, "the bomb's line");

    // Rows 318 and 334 lie in the foot from row 306 that the waiting band covers during an online
    // wait.
    requireBetween(drawText(screen, text,
                            say(language, "Нажмите Escape для возврата", "Press Escape to return"),
                            152, 0, 318, white),
                   4, 299, "the way back's first line");
    requireBetween(drawText(screen, text, say(language, "в главное меню", "to the main menu"), 152,
                            0, 334, white),
                   4, 299, "the way back's second line");
    return screen;
}

namespace {

// A dark red rounded frame, two pixels thick, clear inside.
Sprite roundedFrame(int w, int h) {
    // The frame is the set of pixel centres inside an outer rounded rectangle but outside one
    // inset by the thickness with radius 7 - 2 = 5, so the ring stays two pixels wide round the
    // corners.
    const int radius = 7, thickness = 2;
    Sprite frame(w, h);
    auto insideRounded = [](double x, double y, double x0, double y0, double x1, double y1,
                            double r) {
        if (x < x0 || x > x1 || y < y0 || y > y1) {
            return false;
        }
        // Clamping to the rectangle shrunk by r leaves straight edges at distance zero and
        // measures corners from their arc's centre: (0.5, 0.5) clamps to (7, 7), 6.5 squared twice
        // is 84.5 > 49, so that corner pixel stays clear.
        const double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const bool outer = insideRounded(px, py, 0, 0, w, h, radius);
            const bool inner = insideRounded(px, py, thickness, thickness, w - thickness,
                                             h - thickness, radius - thickness);
            if (outer && !inner) {
                frame.put(x, y, frameRed);
            }
        }
    }
    return frame;
}

} // namespace

Sprite menuFrame() {
    return roundedFrame(108, 29);
}

Sprite mainMenuFrame() {
    return roundedFrame(quorvane::layout::mainMenu::frameWidth,
                        quorvane::layout::mainMenu::frameHeight);
}

Image pauseBand(Language language) {
    Image band(304, 31, headerNavy);
    // Thin rules along the edges set the band off from the arena under it.
    for (int x = 0; x < 304; ++x) {
        // Rows 0 and 29 take the rules; row 30 stays navy.
        band.at(x, 0) = {64, 76, 140};
        band.at(x, 29) = {64, 76, 140};
    }
    const Font big("DejaVuSans-Bold.ttf", 22);
    const Font small("DejaVuSans.ttf", 11);
    const Font smallBold("DejaVuSans-Bold.ttf", 11);
    const InkBox title = drawText(band, big, say(language, "ПАУЗА", "PAUSE"), 152, 0, 7, white);
    // Each side shows a key name over the action it does, centred on columns 44 and 260.
    drawText(band, smallBold, "F10", 44, 0, 4, white);
    const InkBox quit = drawText(band, small, say(language, "Выход в меню", "Quit to menu"), 44, 0,
                                 17, captionGrey);
    drawText(band, smallBold, "Enter", 260, 0, 4, white);
    const InkBox resume =
        drawText(band, small, say(language, "Продолжить", "Continue"), 260, 0, 17, captionGrey);
    // Each side's words keep clear of the title and of the band's ends; the rule under the
    // band is row 29.
    requireBetween(quit, 2, title.left - 4, "the way out of the pause");
    requireBetween(resume, title.right + 4, 301, "the way back to the battle");
    require(quit.bottom < 29 && resume.bottom < 29 && title.bottom < 29,
            "the pause band's lettering reaches its rule");
    return band;
}

Image roundBanners() {
    // Three banners of 49 rows stacked, 3 * 49 = 147, each with a one-pixel border: player 1 large
    // with the cup and player 2 small and crossed out, the same the other way round, then both
    // large without a cup.
    Image banners(304, 147, bannerField);
    const Sprite large1 = scaled(playerFigure(1), 2), large2 = scaled(playerFigure(2), 2);
    const Sprite small1 = playerFigure(1), small2 = playerFigure(2);
    auto crossOut = [&banners](int x, int y, int w, int h) {
        for (int i = 0; i < w; ++i) {
            // Spreads the rows over the columns so each diagonal runs corner to corner: with w 22
            // and h 24, i = 21 reaches row 23; w must be at least 2.
            const int j = i * (h - 1) / (w - 1);
            for (int t = 0; t < 2; ++t) {
                banners.set(x + i + t, y + j, bannerBorder);
                banners.set(x + w - 1 - i + t, y + j, bannerBorder);
            }
        }
    };
    for (int b = 0; b < 3; ++b) {
        const int top = 49 * b;
        for (int x = 0; x < 304; ++x) {
            banners.at(x, top) = bannerBorder;
            banners.at(x, top + 48) = bannerBorder;
        }
        for (int y = top; y < top + 49; ++y) {
            banners.at(0, y) = bannerBorder;
            banners.at(303, y) = bannerBorder;
        }
        const Sprite& cupSprite = cup();
        if (b == 0) {
            drawSprite(banners, large1, 100, top + 3);
            drawSprite(banners, cupSprite, 70, top + 24);
            drawSprite(banners, small2, 190, top + 22);
            crossOut(187, top + 21, 22, 24);
        } else if (b == 1) {
            drawSprite(banners, small1, 97, top + 22);
            crossOut(94, top + 21, 22, 24);
            drawSprite(banners, large2, 170, top + 3);
            drawSprite(banners, cupSprite, 219, top + 24);
        } else {
            drawSprite(banners, large1, 110, top + 3);
            drawSprite(banners, large2, 160, top + 3);
        }
    }
    return banners;
}

// Each glyph is as wide as its rendered line and starts where the last one ended: if ' ' were 4
// wide and '0' 7, '0' would start at 4 and '1' at 11.
ClockFont clockFont() {
    const Font font("DejaVuSans.ttf", 11);
    const std::string chars = " 0123456789:-";
    ClockFont out;
    int width = 0;
    std::vector<Coverage> glyphs;
    for (char ch : chars) {
        const Coverage g = renderLine(font, std::string(1, ch));
        // The record and the coverage are pushed together so index i names the same glyph in both
        // vectors.
        out.glyphs.push_back({ch, width, g.width});
        width += g.width;
        glyphs.push_back(g);
    }
    out.strip = Image(width, font.height(), headerNavy);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        paint(out.strip, glyphs[i], out.glyphs[i].x, 0, white, 16);
    }
    return out;
}

// None of the strip's characters is a quote or a backslash, so each can be written between single
// quotes as it stands.
std::string clockFontHeader(const ClockFont& font) {
    std::ostringstream out;
    out << "// Written by tools/make_pictures together with pictures/clockfont.bmp; keep the two\n"
           "// in step by running the generator (see tools/make_pictures/README.md).\n"
           "//\n"
           "// The strip holds the clock's glyphs side by side, white on the header's navy\n"
           "// (0, 8, 56), DejaVu Sans at 11 pixels. A glyph is the rectangle from (x, 0), width\n"
           "// wide and height high; drawing text means copying its glyphs one after another.\n"
           "#pragma once\n\n"
           "namespace quorvane::assets::clockfont {\n\n"
           "struct Glyph {\n"
           "    char ch;\n"
           "    int x;     // left edge in the strip\n"
           "    int width; // advance: the next glyph starts this far to the right\n"
           "};\n\n"
           "inline constexpr int height = "
        << font.strip.height << ";\n\n"
        << "inline constexpr Glyph glyphs[] = {\n";
    for (const ClockGlyph& g : font.glyphs) {
        out << "    {'" << g.ch << "', " << g.x << ", " << g.width << "},\n";
    }
    // find is a linear search over the few glyphs, and returns nullptr for any character the strip
    // lacks.
    out << "};\n\n"
           "// The glyph of a character, or nullptr when the strip has none.\n"
           "constexpr const Glyph* find(char ch) {\n"
           "    for (const Glyph& g : glyphs) {\n"
           "        if (g.ch == ch) {\n"
           "            return &g;\n"
           "        }\n"
           "    }\n"
           "    return nullptr;\n"
           "}\n\n"
           "} // namespace quorvane::assets::clockfont\n";
    return out.str();
}

} // namespace makepictures
