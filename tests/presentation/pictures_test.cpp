// Decoding the embedded bitmaps and loading the picture set.
#include "assets/assets.h"
#include "assets/embedded.h"
#include "platform/bitmap.h"
#include "presentation/painter.h"
#include "presentation/pictures.h"
#include "tests/presentation/fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace quorvane {
namespace {

// A picture of at most `colours` different colours, for the 8-bit path.
Picture fewColours(int w, int h, int colours) {
    // Sets k = (x * 31 + y * 17) mod colours, with red equal to k, so distinct k give distinct
    // colours. With 256 colours, (1,1) gives k = 48 and Rgb{48, 207, 80}, since 336 wraps to 80.
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int k = (x * 31 + y * 17) % colours;
            p.set(x, y,
                  Rgb{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k),
                      static_cast<std::uint8_t>(k * 7)});
        }
    return p;
}

TEST(DecodeBitmap, ReadsPaletteAndTrueColourBitmapsOfAnyWidth) {
    // Odd widths make the stored rows padded; both depths must come out pixel for pixel.
    for (const auto& [w, h] : {std::pair{1, 1}, {15, 21}, {17, 22}, {33, 3}, {304, 31}}) {
        // Stored rows are padded to 4 bytes: width 15 takes 16 bytes at 8 bits and 48 at 24 bits,
        // and 1 x 1 checks the smallest file.
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        // Uses up to 256 colours, the most the 8-bit path accepts.
        const Picture small = fewColours(w, h, 256);
        EXPECT_EQ(decodeBitmap(test::encodeBitmap8(small)), small);
        const Picture rich = test::noise(w, h, 7);
        EXPECT_EQ(decodeBitmap(test::encodeBitmap24(rich)), rich);
    }
}

TEST(DecodeBitmap, RefusesBytesThatAreNoBitmap) {
    // Tries bytes that start with the bitmap signature but end before any header, then no bytes at
    // all, then a real bitmap cut in half; each must throw PictureError.
    const std::vector<unsigned char> junk = {'B', 'M', 1, 2, 3, 4, 5};
    EXPECT_THROW(decodeBitmap(junk), PictureError);
    EXPECT_THROW(decodeBitmap({}), PictureError);
    std::vector<unsigned char> cut = test::encodeBitmap24(test::noise(20, 20, 1));
    cut.resize(cut.size() / 2);
    EXPECT_THROW(decodeBitmap(cut), PictureError);
}

TEST(LoadPicture, NamesTheMissingPicture) {
    test::FixtureArt art;
    try {
        // The finder gives an empty span for an unknown name, and the error has to name it.
        loadPicture(art.finder(), decodeBitmap, "nosuch");
        FAIL() << "no error";
    } catch (const PictureError& e) {
        EXPECT_NE(std::string(e.what()).find("nosuch"), std::string::npos);
    }
}

TEST(LoadPictures, FillsEveryPictureAndLeavesTheWindowWhite) {
    test::FixtureArt art;
    MatchState st{};
    Painter painter(st, decodeBitmap, art.finder());
    const Picture whiteWindow(304, 364, white);
    EXPECT_EQ(painter.image, whiteWindow);

    painter.loadPictures();
    // Each catalogue slot, reached through its member pointer, must match the fixture's picture
    // from before encoding, so decoding has to reproduce it exactly.
    for (const CatalogueEntry& entry : pictureCatalogue)
        EXPECT_EQ(painter.pics.*entry.slot, art[entry.name]) << entry.name;
    // loadPictures does not fill the overlay; the draw calls load it, as the LoadOverlay test
    // shows.
    EXPECT_TRUE(painter.pics.overlay.empty());
    EXPECT_EQ(painter.pics.backBuffer.width(), 400);
    EXPECT_EQ(painter.pics.backBuffer.height(), 400);
    EXPECT_EQ(painter.clockFont.strip, art["clockfont"]);
    EXPECT_EQ(painter.image, whiteWindow) << "loading draws nothing";
}

TEST(LoadPictures, AMissingPictureStopsTheLoadWithItsName) {
    for (const char* name : {"fon", "b2boomMask", "pausa", "winRaund", "clockfont"}) {
        // Makes a fresh fixture for each name, since erasing a file changes it; files are keyed in
        // lower case, hence lowerCase.
        test::FixtureArt art;
        art.files.erase(test::FixtureArt::lowerCase(name));
        MatchState st{};
        Painter painter(st, decodeBitmap, art.finder());
        try {
            painter.loadPictures();
            ADD_FAILURE() << name << ": no error";
        } catch (const PictureError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
}

TEST(LoadOverlay, ReloadsThePictureEveryTimeItIsShown) {
    test::FixtureArt art;
    MatchState st{};
    st.arenaLast = 18;
    Painter painter(st, decodeBitmap, art.finder());
    painter.loadPictures();
    // Counts are read after loading, so the differences count only the draw calls' look-ups, under
    // lower-case keys such as winraund.
    const int pausaBefore = art.lookups["pausa"];
    const int bannerBefore = art.lookups["winraund"];
    painter.drawPauseBand();
    EXPECT_EQ(painter.pics.overlay, art["pausa"]);
    painter.drawPauseBand();
    painter.drawRoundBanner(Banner::player2Won);
    EXPECT_EQ(painter.pics.overlay, art["winRaund"]);
    painter.drawRoundBanner(Banner::player2Won);
    // Two draws of each overlay mean two look-ups for each name: the picture is fetched again
    // every time rather than kept.
    EXPECT_EQ(art.lookups["pausa"] - pausaBefore, 2);
    EXPECT_EQ(art.lookups["winraund"] - bannerBefore, 2);
}

// Every picture with words has its English one beside it, of the same size and really
// different; and no other picture has one (a stray English picture would never be shown).
TEST(GamePictures, EveryPictureWithWordsHasAnEnglishOneOfTheSameSize) {
    // Skipped while the program holds no MENU picture.
    if (assets::find("MENU").empty())
        GTEST_SKIP() << "the game's pictures are not built in yet";
    for (const char* name : picturesWithWords) {
        SCOPED_TRACE(name);
        const std::string english = std::string(name) + std::string(englishSuffix);
        // ASSERT ends the whole test at the first missing English picture.
        ASSERT_FALSE(assets::find(english).empty());
        const Picture russianPicture = decodeBitmap(assets::find(name));
        const Picture englishPicture = decodeBitmap(assets::find(english));
        EXPECT_EQ(englishPicture.width(), russianPicture.width());
        EXPECT_EQ(englishPicture.height(), russianPicture.height());
        EXPECT_NE(englishPicture, russianPicture);
    }
    // Every embedded name ending in the English suffix must, with the suffix cut off, be a picture
    // with words.
    for (std::size_t i = 0; i < assets::detail::entryCount; ++i) {
        const std::string_view name = assets::detail::entries[i].name;
        if (!name.ends_with(englishSuffix))
            continue;
        const std::string_view russian = name.substr(0, name.size() - englishSuffix.size());
        EXPECT_TRUE(
            std::ranges::any_of(picturesWithWords, [&](const char* n) { return russian == n; }))
            << name << " is not a picture with words";
    }
}

// The game's own pictures, once they are built into the program.
TEST(GamePictures, LoadWithTheCatalogueSizesAndDrawEveryScreen) {
    if (assets::find("MENU").empty())
        GTEST_SKIP() << "the game's pictures are not built in yet";
    struct Size {
        const char* name;
        int w, h;
    };
    const Size sizes[] = {
        {"MENU", 304, 364},     {"menuramka", 108, 29},  {"menuramkamaska", 108, 29},
        {"help", 304, 364},     {"shapka", 304, 31},     {"kubok", 15, 21},
        {"kubokMaska", 15, 21}, {"bomber1", 68, 88},     {"bomber1mask", 68, 88},
        {"bomber2", 68, 88},    {"bomber2mask", 68, 88}, {"bomba", 32, 16},
        {"bombamask", 32, 16},  {"fire", 224, 128},      {"fon", 400, 400},
        {"block", 16, 16},      {"kirpich", 16, 16},     {"bonusB", 32, 16},
        {"bonusF", 32, 16},     {"b1boom", 240, 22},     {"b1boomMask", 240, 22},
        {"b2boom", 240, 22},    {"b2boomMask", 240, 22},
    };
    MatchState st{};
    // Built without a finder, unlike the fixture tests.
    Painter painter(st, decodeBitmap);
    painter.loadPictures();
    for (const Size& s : sizes) {
        // If several catalogue entries share the name, the last one wins; ASSERT stops the test if
        // the name is absent.
        const CatalogueEntry* entry = nullptr;
        for (const CatalogueEntry& e : pictureCatalogue)
            if (std::string(e.name) == s.name)
                entry = &e;
        ASSERT_NE(entry, nullptr) << s.name;
        const Picture& p = painter.pics.*entry->slot;
        EXPECT_EQ(p.width(), s.w) << s.name;
        EXPECT_EQ(p.height(), s.h) << s.name;
    }

    // The clock's glyphs lie inside their strip, and the blank is the box colour alone.
    const Picture& strip = painter.clockFont.strip;
    for (const ClockGlyph& g : painter.clockFont.glyphs) {
        EXPECT_GT(g.advance, 0);
        EXPECT_GE(g.x, 0);
        EXPECT_LE(g.x + g.advance, strip.width());
    }
    // The blank glyph's whole cell must be the box colour, the same value as fixtureBox.
    const ClockGlyph* blank = painter.clockFont.glyph(' ');
    for (int y = 0; y < strip.height(); ++y)
        for (int x = blank->x; x < blank->x + blank->advance; ++x)
            EXPECT_EQ(strip.at(x, y), (Rgb{0, 8, 56}));
    EXPECT_LE(Painter::clockY + strip.height(), 30) << "the clock stays inside the header";

    // Draws, in this order, the menu with item 2, the header with arenaLast 18 and clockMin 5, a
    // composed frame, the pause band and a banner.
    st.screen = Screen::menu;
    st.menuItem = 2;
    painter.drawMenuOrHelp();
    st.arenaLast = 18;
    st.clockMin = 5;
    painter.drawHeader();
    painter.composeFrame();
    painter.drawPauseBand();
    painter.drawRoundBanner(Banner::nobodyWon);
    // The bottom 30 rows of the window must still equal the menu picture after all that drawing;
    // ASSERT stops at the first mismatch instead of reporting up to 9120 pixels.
    for (int y = 334; y < 364; ++y)
        for (int x = 0; x < 304; ++x)
            ASSERT_EQ(painter.image.at(x, y), painter.pics.menu.at(x, y));
}

} // namespace
} // namespace quorvane
