// The drawing steps: what each one puts where on the window, and in which order.
#include "platform/bitmap.h"
#include "presentation/painter.h"
#include "tests/presentation/fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

using test::crop;
using test::overlaySprite;

// Every test here drives one Painter over one MatchState and compares painter.image, which is 304
// by 364, with a picture rebuilt from the fixture art. The header takes rows 0 to 29, the arena
// rows 30 to 333, and the bottom strip rows 334 to 363.
class Drawing : public ::testing::Test {
  protected:
    // This is a function-local static, built on the first call and shared by every test of the
    // suite. Tests that must change the art build their own FixtureArt, as the two plain TESTs
    // below do.
    static test::FixtureArt& art() {
        static test::FixtureArt a; // encoded once for the whole suite
        return a;
    }
    const Picture& pic(const char* name) { return art()[name]; }

    void SetUp() override {
        painter.loadPictures();
        painter.clockFont = art().font;
        // Counts the presents, so that tests can check that each drawing step shows its result
        // exactly once.
        painter.present = [this] { ++presents; };
        st.screen = Screen::battle;
        // 18 makes rows and columns 0 to 18: 19 cells of 16 pixels, which is the arena's 304.
        st.arenaLast = 18;
        st.clockMin = 5;
        st.clockSec = 0;
        // Dead with a death timer of -1 means neither a walking figure nor a death frame is drawn.
        // The arena then shows only cells and background until a test brings a player in.
        for (PlayerState* p : {&st.player1, &st.player2}) {
            p->alive = false;
            p->deathTimer = -1;
        }
    }

    // The arena as the window shows it: window rows 30 to 333.
    Picture arenaView() const { return crop(painter.image, 0, 30, 304, 304); }
    // The plain background of the arena.
    Picture background() { return crop(pic("fon"), 0, 0, 304, 304); }
    // Both bounds are inclusive, so rows(p, 0, 29) gives 30 rows.
    Picture rows(const Picture& p, int from, int to) const {
        return crop(p, 0, from, p.width(), to - from + 1);
    }

    // The clock text's boxes, glyph cell after glyph cell.
    Picture clockBoxes(const std::string& text) {
        // Builds the expected clock by laying each glyph's full-height box, advance pixels wide,
        // side by side from the font strip.
        const ClockFont& f = art().font;
        Picture out(f.width(text.data(), static_cast<int>(text.size())), f.strip.height());
        int x = 0;
        for (char c : text) {
            const ClockGlyph* g = f.glyph(c);
            copyRectangle(out, x, 0, g->advance, f.strip.height(), f.strip, g->x, 0,
                          CopyMode::replace);
            x += g->advance;
        }
        return out;
    }

    MatchState st{};
    Painter painter{st, decodeBitmap, art().finder()};
    int presents = 0;
};

TEST_F(Drawing, EveryCellShowsItsTile) {
    // Every cell code, unknown codes among them, and every flame piece in every stage.
    const std::int32_t codes[] = {cellEmpty,     cellWall, cellBrick, cellBomb, cellBonusBomb,
                                  cellBonusFire, 5,        90,        93,       -1};
    // k counts cells in row-major order. Of the 361 cells, 121 have k divisible by 3, enough for
    // all 8 * 14 = 112 flames that the assert below demands.
    int k = 0, fires = 0;
    for (int r = 0; r <= 18; ++r)
        for (int c = 0; c <= 18; ++c, ++k) {
            if (k % 3 == 0 && fires < 8 * 14) {
                st.arena[r][c] = cellFire;
                // The timer is fires / 8, from 0 to 13, and the piece is fires % 8, from 0 to 7.
                // Every timer and piece pair therefore appears exactly once.
                st.fires[r][c] = FireSlot{fires / 8, static_cast<FirePiece>(fires % 8), bonusNone};
                ++fires;
            } else {
                // The other cells cycle through the ten codes. The unknown codes 5, 90, 93 and -1
                // are among them and are expected to show plain background.
                st.arena[r][c] = codes[k % 10];
            }
        }
    ASSERT_EQ(fires, 8 * 14);

    // f = anim / 5 gives 0, 0, 1, 1: the last and first ticks on each side of a bomb or bonus
    // frame change.
    for (const int anim : {0, 4, 5, 9}) {
        st.animTick = anim;
        const int f = anim / 5;
        painter.composeFrame();
        for (int r = 0; r <= 18; ++r)
            for (int c = 0; c <= 18; ++c) {
                // Cell (r, c) sits at (16c, 16r) in the arena and 30 rows lower in the window.
                const int x = 16 * c, y = 16 * r;
                Picture expected = crop(pic("fon"), x, y, 16, 16);
                switch (st.arena[r][c]) {
                case cellWall:
                    expected = crop(pic("block"), 0, 0, 16, 16);
                    break;
                case cellBrick:
                    expected = crop(pic("kirpich"), 0, 0, 16, 16);
                    break;
                case cellBomb:
                    // A bomb is masked over the background tile. Walls, bricks, flames and bonuses
                    // replace the tile outright.
                    overlaySprite(expected, pic("bomba"), pic("bombamask"), 16 * f, 0, 16, 16, 0,
                                  0);
                    break;
                case cellFire:
                    // On the flame sheet the column comes from the timer and the row from the
                    // piece.
                    expected = crop(pic("fire"), 16 * st.fires[r][c].timer,
                                    16 * static_cast<int>(st.fires[r][c].piece), 16, 16);
                    break;
                case cellBonusBomb:
                    expected = crop(pic("bonusB"), 16 * f, 0, 16, 16);
                    break;
                case cellBonusFire:
                    expected = crop(pic("bonusF"), 16 * f, 0, 16, 16);
                    break;
                default:
                    break;
                }
                ASSERT_EQ(crop(painter.image, x, y + 30, 16, 16), expected)
                    << "cell " << r << ',' << c << " code " << st.arena[r][c] << " anim " << anim;
            }
    }
}

TEST_F(Drawing, APictureOffItsSheetLeavesTheBackgroundShowing) {
    // Flame timers and pieces outside the sheet, and a bomb frame past the sheet's two columns:
    // the copy is clipped away and the cell keeps the background.
    const FireSlot offSheet[] = {{14, FirePiece::centre, 0},
                                 {-1, FirePiece::endLeft, 0},
                                 {5, static_cast<FirePiece>(8), 0},
                                 {100000000, FirePiece::horizontal, 0}};
    // The flames go in every other column of row 3, so each is drawn on its own.
    for (int k = 0; k < 4; ++k) {
        st.arena[3][1 + 2 * k] = cellFire;
        st.fires[3][1 + 2 * k] = offSheet[k];
    }
    st.arena[5][5] = cellBomb;
    st.arena[5][7] = cellBrick;
    // animTick 10 gives bomb frame 10 / 5 = 2, at column 32, past the sheet's two columns.
    st.animTick = 10;
    painter.composeFrame();
    Picture expected = background();
    // The brick at row 5, column 7 is at (112, 80). It is the only cell expected to differ from
    // the background, because the off-sheet bomb vanishes.
    copyRectangle(expected, 112, 80, 16, 16, pic("kirpich"), 0, 0, CopyMode::replace);
    EXPECT_EQ(arenaView(), expected);
}

TEST(DrawingWithASmallBackground, CellsBeyondTheBackgroundKeepWhatWasThere) {
    // Art whose background is smaller than the arena: every copy is clipped, so past its edge
    // the back buffer keeps what it held (white, as created).
    test::FixtureArt art;
    // This background is 100 by 70, so it covers only the arena's top-left corner.
    const Picture background = test::noise(100, 70, 99);
    art.pictures["fon"] = background;
    // Both the picture and its encoded file are replaced, so the painter decodes this same noise
    // when it loads.
    art.files["fon"] = test::encodeBitmap24(background);
    MatchState st{};
    st.arenaLast = 18;
    st.player1.deathTimer = st.player2.deathTimer = -1;
    st.arena[2][3] = cellBomb;  // on the background
    st.arena[8][1] = cellBomb;  // past its lower edge
    st.arena[1][9] = cellWall;  // past its right edge
    st.arena[3][2] = cellBrick; // across its lower edge
    // A fresh MatchState leaves both players not alive. With both death timers at -1, only cells
    // are drawn.
    Painter painter(st, decodeBitmap, art.finder());
    painter.loadPictures();
    painter.composeFrame();

    // The sprites are expected even past the background's edges: they land on the white the buffer
    // started with.
    Picture expected(304, 304, white);
    copyRectangle(expected, 0, 0, 100, 70, background, 0, 0, CopyMode::replace);
    test::overlaySprite(expected, art["bomba"], art["bombamask"], 0, 0, 16, 16, 48, 32);
    test::overlaySprite(expected, art["bomba"], art["bombamask"], 0, 0, 16, 16, 16, 128);
    copyRectangle(expected, 144, 16, 16, 16, art["block"], 0, 0, CopyMode::replace);
    copyRectangle(expected, 32, 48, 16, 16, art["kirpich"], 0, 0, CopyMode::replace);
    EXPECT_EQ(test::crop(painter.image, 0, 30, 304, 304), expected);
}

// With anchor (100, 120), the 17 by 22 figure's top-left is expected at (91, 105). Its sheet
// column is 17 * frame and its row is 22 * facing.
TEST_F(Drawing, WalkingFiguresStandOnTheirAnchorInEveryFacingAndFrame) {
    st.player1.alive = true;
    st.player1.x = 100;
    st.player1.y = 120;
    for (int facing = 0; facing < 4; ++facing)
        for (int frame = 0; frame < 4; ++frame) {
            st.player1.facing = static_cast<Facing>(facing);
            st.player1.frame = frame;
            painter.composeFrame();
            Picture expected = background();
            overlaySprite(expected, pic("bomber1"), pic("bomber1mask"), 17 * frame, 22 * facing, 17,
                          22, 100 - 9, 120 - 15);
            ASSERT_EQ(arenaView(), expected) << "facing " << facing << " frame " << frame;
        }
}

TEST_F(Drawing, PlayerTwoStandsOverPlayerOneAndBothOverTheCellsUnderThem) {
    st.arena[7][6] = cellBrick;
    st.arena[7][7] = cellFire;
    st.fires[7][7] = FireSlot{6, FirePiece::centre, bonusNone};
    st.arena[6][7] = cellBomb;
    for (PlayerState* p : {&st.player1, &st.player2}) {
        p->alive = true;
        // 7 * 16 + 8 = 120, the centre of cell (7, 7). Each figure's top-left is then (120 - 9,
        // 120 - 15) = (111, 105).
        p->x = 7 * 16 + 8;
        p->y = 7 * 16 + 8;
    }
    st.player1.facing = Facing::left;
    st.player1.frame = 1;
    st.player2.facing = Facing::right;
    st.player2.frame = 3;
    painter.composeFrame();

    Picture cells = background();
    copyRectangle(cells, 96, 112, 16, 16, pic("kirpich"), 0, 0, CopyMode::replace);
    // The flame timer 6 gives column 96. The centre piece is row 0 of the sheet.
    copyRectangle(cells, 112, 112, 16, 16, pic("fire"), 96, 0, CopyMode::replace);
    overlaySprite(cells, pic("bomba"), pic("bombamask"), 0, 0, 16, 16, 112, 96);
    Picture twoOverOne = cells;
    // Player one faces left in frame 1 (sheet 17, 44). Player two faces right in frame 3 (sheet
    // 51, 66).
    overlaySprite(twoOverOne, pic("bomber1"), pic("bomber1mask"), 17, 44, 17, 22, 111, 105);
    overlaySprite(twoOverOne, pic("bomber2"), pic("bomber2mask"), 51, 66, 17, 22, 111, 105);
    Picture oneOverTwo = cells;
    overlaySprite(oneOverTwo, pic("bomber2"), pic("bomber2mask"), 51, 66, 17, 22, 111, 105);
    overlaySprite(oneOverTwo, pic("bomber1"), pic("bomber1mask"), 17, 44, 17, 22, 111, 105);
    // If both orders gave the same pixels, matching twoOverOne would prove nothing about the
    // drawing order.
    ASSERT_NE(twoOverOne, oneOverTwo) << "the fixture must show the order";
    EXPECT_EQ(arenaView(), twoOverOne);
}

TEST_F(Drawing, ADeathShowsColumnsZeroToElevenThenNothing) {
    // The rules count down before asking for the frame: 11 in the tick of death, -1 in the
    // thirteenth tick. The dead player's walking figure is never drawn.
    st.player1.x = 40;
    st.player1.y = 200;
    // Frame 4 and alive == false: whatever the frame, no walking figure is expected.
    st.player1.frame = 4;
    // The 13 steps from 11 down to -1 walk columns 0 to 11 at 20 * (11 - d), then show nothing.
    // The 20 by 22 frame's top-left is (40 - 10, 200 - 15).
    for (int d = 11; d >= -1; --d) {
        st.player1.deathTimer = d;
        painter.composeFrame();
        Picture expected = background();
        if (d >= 0)
            overlaySprite(expected, pic("b1boom"), pic("b1boomMask"), 20 * (11 - d), 0, 20, 22, 30,
                          185);
        ASSERT_EQ(arenaView(), expected) << "deathTimer " << d;
    }
}

TEST_F(Drawing, TwoDeathsAtOnceDrawPlayerTwosOverPlayerOnesOverTheLiving) {
    st.player1.x = st.player2.x = 56;
    st.player1.y = st.player2.y = 72;
    // 20 * (11 - 3) = 160 for player one. Player two's timer of 10 gives 20 * 1 = 20.
    st.player1.deathTimer = 3;  // column 8
    st.player2.deathTimer = 10; // column 1
    painter.composeFrame();
    Picture expected = background();
    overlaySprite(expected, pic("b1boom"), pic("b1boomMask"), 160, 0, 20, 22, 46, 57);
    overlaySprite(expected, pic("b2boom"), pic("b2boomMask"), 20, 0, 20, 22, 46, 57);
    EXPECT_EQ(arenaView(), expected);

    // A player who died while the other walks: the death lies over the walking figure.
    st.player2.alive = true;
    st.player2.deathTimer = -1;
    st.player2.facing = Facing::up;
    st.player2.frame = 2;
    painter.composeFrame();
    expected = background();
    // Facing up in frame 2 takes sheet (34, 22). Its top-left is (56 - 9, 72 - 15) = (47, 57), one
    // column right of the death frame at 46.
    overlaySprite(expected, pic("bomber2"), pic("bomber2mask"), 34, 22, 17, 22, 47, 57);
    overlaySprite(expected, pic("b1boom"), pic("b1boomMask"), 160, 0, 20, 22, 46, 57);
    EXPECT_EQ(arenaView(), expected);
}

TEST_F(Drawing, HeaderShowsBothIconsAndTheCupsOfEachSide) {
    struct Score {
        int wins1, wins2;
        std::vector<int> cups1, cups2;
    };
    // Player one's cups run rightwards from x 24 in steps of 20. Player two's run leftwards from
    // 263.
    const Score scores[] = {
        {0, 0, {}, {}},
        {3, 2, {24, 44, 64}, {263, 243}},
        {4, 4, {24, 44, 64, 84}, {263, 243, 223, 203}},
    };
    for (const Score& s : scores) {
        st.wins1 = s.wins1;
        st.wins2 = s.wins2;
        st.player1.facing = Facing::right; // the icons are the front view whatever the facing
        st.player2.facing = Facing::up;
        // An odd fill colour makes any write by drawHeader below row 29 show up in the comparison.
        painter.image.fill(Rgb{1, 2, 3});
        presents = 0;
        painter.drawHeader();
        EXPECT_EQ(presents, 1);

        Picture expected(304, 364, Rgb{1, 2, 3});
        copyRectangle(expected, 0, 0, 304, 30, pic("shapka"), 0, 0, CopyMode::replace);
        overlaySprite(expected, pic("bomber1"), pic("bomber1mask"), 0, 0, 17, 22, 4, 4);
        for (int x : s.cups1)
            overlaySprite(expected, pic("kubok"), pic("kubokMaska"), 0, 0, 15, 21, x, 5);
        overlaySprite(expected, pic("bomber2"), pic("bomber2mask"), 0, 0, 17, 22, 283, 4);
        for (int x : s.cups2)
            overlaySprite(expected, pic("kubok"), pic("kubokMaska"), 0, 0, 15, 21, x, 5);
        EXPECT_EQ(painter.image, expected) << s.wins1 << ':' << s.wins2;
    }
}

TEST_F(Drawing, MenuFramesTheSelectedEntryAndOtherScreensShowHelp) {
    for (int item = 1; item <= 3; ++item) {
        st.screen = Screen::menu;
        st.menuItem = item;
        painter.drawMenuOrHelp();
        Picture expected = pic("MENU");
        // For menu entries 1, 2 and 3 the frame's top is at 120, 150 and 180.
        overlaySprite(expected, pic("menuramka"), pic("menuramkamaska"), 0, 0, 108, 29, 97,
                      90 + 30 * item);
        EXPECT_EQ(painter.image, expected) << "entry " << item;
    }
    // Any screen but the menu, the battle screen included, is expected to show the help picture.
    for (const Screen screen : {Screen::help, Screen::battle}) {
        st.screen = screen;
        painter.drawMenuOrHelp();
        EXPECT_EQ(painter.image, crop(pic("help"), 0, 0, 304, 364));
    }
}

TEST_F(Drawing, AnOnlineGameWaitingSaysSoAtTheFootOfTheHelpPicture) {
    st.screen = Screen::help;
    painter.showWaiting(true);
    painter.drawMenuOrHelp();
    Picture expected = crop(pic("help"), 0, 0, 304, 364);
    // The waiting band is 58 rows high and covers rows 306 to 363, the foot of the help picture.
    copyRectangle(expected, 0, 306, 304, 58, pic("ozhidanie"), 0, 0, CopyMode::replace);
    EXPECT_EQ(painter.image, expected);
    // The menu keeps its content; no longer waiting, the help picture is as before.
    st.screen = Screen::menu;
    st.menuItem = 1;
    painter.drawMenuOrHelp();
    const Picture menu = painter.image;
    painter.showWaiting(false);
    painter.drawMenuOrHelp();
    // The menu picture is unchanged by the waiting state in either direction.
    EXPECT_EQ(painter.image, menu);
    st.screen = Screen::help;
    painter.drawMenuOrHelp();
    EXPECT_EQ(painter.image, crop(pic("help"), 0, 0, 304, 364));
}

TEST_F(Drawing, PauseBandAndBannersLieAcrossTheFrozenArena) {
    // The menu is drawn first so that its rows 334 to 363 fill the bottom strip. The header and
    // the arena frame never redraw those rows.
    st.screen = Screen::menu;
    st.menuItem = 1;
    painter.drawMenuOrHelp();
    st.screen = Screen::battle;
    st.wins1 = 1;
    painter.drawHeader();
    st.arena[9][9] = cellWall;
    st.arena[12][3] = cellBrick;
    painter.composeFrame();
    const Picture frame = painter.image;

    // The pause band: window rows 165 to 194 from rows 0 to 29 of `pausa`.
    painter.drawPauseBand();
    Picture expected = frame;
    copyRectangle(expected, 0, 165, 304, 30, pic("pausa"), 0, 0, CopyMode::replace);
    EXPECT_EQ(painter.image, expected);

    // Each banner: window rows 160 to 208 from its band of `winRaund`. The back buffer still
    // holds the pause band, as after a pause the round ended without a new tick.
    for (int band = 0; band < 3; ++band) {
        painter.drawRoundBanner(static_cast<Banner>(band));
        Picture banner = expected;
        // Each band of winRaund is 49 rows high. Every banner covers rows 160 to 208, so each one
        // replaces the previous one whole.
        copyRectangle(banner, 0, 160, 304, 49, pic("winRaund"), 0, 49 * band, CopyMode::replace);
        EXPECT_EQ(painter.image, banner) << "band " << band;
    }

    // The bottom strip kept the menu picture's rows 334 to 363 all along.
    EXPECT_EQ(rows(painter.image, 334, 363), rows(pic("MENU"), 334, 363));
    // The next tick composes a whole frame again.
    painter.composeFrame();
    // composeFrame is expected to repaint the header and the arena, removing both the pause band
    // and the banner.
    EXPECT_EQ(painter.image, frame);
}

TEST_F(Drawing, TheClockIsDrawnOnItsBoxAndCoversTheOldDigits) {
    painter.drawHeader();
    const Picture header = rows(painter.image, 0, 29);
    // The clock box is this tall and starts at (143, 6) in the header.
    const int h = art().font.strip.height();

    struct Step {
        int min, sec;
        std::string text;
    };
    const Step steps[] = {
        {5, 0, " 5:00 "},
        {4, 59, " 4:59 "},
        {1, 10, " 1:10 "},
        {0, 4, " 0:04 "},
    };
    for (const Step& s : steps) {
        st.clockMin = s.min;
        st.clockSec = s.sec;
        painter.composeFrame();
        Picture expected = header;
        const Picture boxes = clockBoxes(s.text);
        copyRectangle(expected, 143, 6, boxes.width(), h, boxes, 0, 0, CopyMode::replace);
        EXPECT_EQ(rows(painter.image, 0, 29), expected) << s.text;
    }

    // A narrower text than the one before: the box still covers all of the old one.
    st.clockMin = 10;
    st.clockSec = 0;
    painter.composeFrame();
    st.clockMin = 9;
    st.clockSec = 59;
    painter.composeFrame();
    Picture expected = header;
    const Picture wide = clockBoxes(" 10:00 ");
    const Picture narrow = clockBoxes(" 9:59 ");
    ASSERT_LT(narrow.width(), wide.width());
    // Twenty spaces are wider than " 10:00 ". The old text's width is expected to be covered with
    // space-glyph boxes before the narrower text is laid on it.
    copyRectangle(expected, 143, 6, wide.width(), h, clockBoxes(std::string(20, ' ')), 0, 0,
                  CopyMode::replace);
    copyRectangle(expected, 143, 6, narrow.width(), h, narrow, 0, 0, CopyMode::replace);
    EXPECT_EQ(rows(painter.image, 0, 29), expected);

    // A new round's header clears the box; its clock starts narrow again.
    painter.drawHeader();
    st.clockMin = 5;
    st.clockSec = 0;
    painter.composeFrame();
    expected = header;
    const Picture five = clockBoxes(" 5:00 ");
    copyRectangle(expected, 143, 6, five.width(), h, five, 0, 0, CopyMode::replace);
    EXPECT_EQ(rows(painter.image, 0, 29), expected);
}

TEST(ClockText, BlankMinutesColonTwoDigitSecondsBlank) {
    const struct {
        int min, sec;
        const char* text;
    } cases[] = {
        {5, 0, " 5:00 "},   {4, 59, " 4:59 "},   {1, 10, " 1:10 "}, {0, 4, " 0:04 "},
        {10, 0, " 10:00 "}, {-1, 59, " -1:59 "}, {0, 9, " 0:09 "},
    };
    for (const auto& c : cases) {
        // clockText returns the length it wrote, and only those n chars are compared. No
        // terminator is relied on.
        char text[clockTextCapacity];
        const int n = clockText(c.min, c.sec, text);
        EXPECT_EQ(std::string(text, static_cast<std::size_t>(n)), c.text);
    }
}

// A language chosen takes effect at the next drawing of each picture with words, and only
// those: the banners have no words and stay as they are.
TEST_F(Drawing, InEnglishEveryPictureWithWordsIsTheEnglishOneUntilRussianComesBack) {
    // Menu entry 2 puts the frame's top at 90 + 30 * 2 = 150.
    const auto menuShowing = [this](const char* menu) {
        Picture expected = pic(menu);
        overlaySprite(expected, pic("menuramka"), pic("menuramkamaska"), 0, 0, 108, 29, 97, 150);
        return expected;
    };
    const auto helpShowing = [this](const char* help, const char* band) {
        Picture expected = crop(pic(help), 0, 0, 304, 364);
        copyRectangle(expected, 0, 306, 304, 58, pic(band), 0, 0, CopyMode::replace);
        return expected;
    };
    st.screen = Screen::menu;
    st.menuItem = 2;
    // Waiting stays on through every step, so each help check also covers the waiting band's
    // language.
    painter.showWaiting(true); // loaded in Russian, before the switch
    painter.drawMenuOrHelp();
    EXPECT_EQ(painter.image, menuShowing("MENU"));

    struct Step {
        Language language;
        const char* menu;
        const char* help;
        const char* band;
        const char* pause;
    };
    const Step steps[] = {
        {Language::english, "MENU_en", "help_en", "ozhidanie_en", "pausa_en"},
        {Language::russian, "MENU", "help", "ozhidanie", "pausa"},
        {Language::english, "MENU_en", "help_en", "ozhidanie_en", "pausa_en"},
    };
    // The steps go English, Russian, English, so a switch is checked in both directions and after
    // returning.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.menu);
        painter.setLanguage(step.language);
        st.screen = Screen::menu;
        painter.drawMenuOrHelp();
        EXPECT_EQ(painter.image, menuShowing(step.menu));
        st.screen = Screen::help;
        painter.drawMenuOrHelp();
        EXPECT_EQ(painter.image, helpShowing(step.help, step.band));

        st.screen = Screen::battle;
        painter.composeFrame();
        const Picture frame = painter.image;
        painter.drawPauseBand();
        Picture paused = frame;
        copyRectangle(paused, 0, 165, 304, 30, pic(step.pause), 0, 0, CopyMode::replace);
        EXPECT_EQ(painter.image, paused);
        painter.drawRoundBanner(Banner::player1Won);
        // The banner is laid over the pause band still in the buffer. Its picture is winRaund in
        // every language.
        copyRectangle(paused, 0, 160, 304, 49, pic("winRaund"), 0, 0, CopyMode::replace);
        EXPECT_EQ(painter.image, paused);
    }
}

TEST(DrawingInEnglish, PicturesLoadInTheLanguageChosenAndFallBackToRussian) {
    test::FixtureArt art;
    // Without an English pause band the Russian one is shown.
    art.files.erase(test::FixtureArt::lowerCase("pausa_en"));
    MatchState st{};
    st.arenaLast = 18;
    Painter painter(st, decodeBitmap, art.finder());
    painter.setLanguage(Language::english);
    painter.loadPictures();
    EXPECT_EQ(painter.pics.menu, art["MENU_en"]);
    EXPECT_EQ(painter.pics.help, art["help_en"]);
    // lookups counts the finder's lookups per lower-case name. Loading in English never touched
    // the Russian menu.
    EXPECT_EQ(art.lookups["menu"], 0) << "the Russian menu is never decoded";

    // Drawn at once in the language it was loaded in: nothing is loaded again.
    const int menuLookups = art.lookups["menu_en"];
    st.screen = Screen::menu;
    st.menuItem = 1;
    painter.drawMenuOrHelp();
    EXPECT_EQ(art.lookups["menu_en"], menuLookups);

    painter.drawPauseBand();
    // pics.overlay holds the band last drawn, which here is the Russian one used as the fallback.
    EXPECT_EQ(painter.pics.overlay, art["pausa"]);
    // pictureNameIn gives the _en name only where that file exists; otherwise, and in Russian, it
    // gives the plain name.
    EXPECT_EQ(pictureNameIn(Language::english, "pausa", art.finder()), "pausa");
    EXPECT_EQ(pictureNameIn(Language::english, "help", art.finder()), "help_en");
    EXPECT_EQ(pictureNameIn(Language::russian, "help", art.finder()), "help");
}

TEST_F(Drawing, EveryStepPresentsOnce) {
    st.screen = Screen::menu;
    st.menuItem = 1;
    painter.drawMenuOrHelp();
    // Each of the five drawing steps is expected to raise the count by exactly one.
    EXPECT_EQ(presents, 1);
    painter.drawHeader();
    EXPECT_EQ(presents, 2);
    painter.composeFrame();
    EXPECT_EQ(presents, 3);
    painter.drawPauseBand();
    EXPECT_EQ(presents, 4);
    painter.drawRoundBanner(Banner::player1Won);
    EXPECT_EQ(presents, 5);
}

} // namespace
} // namespace quorvane
