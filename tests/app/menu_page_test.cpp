// The main menu page: moving between its seven entries without wrapping, the computer's
// level, each entry taken by Enter, and the frame and the level drawn where they belong.
#include "app/menu_page.h"

#include "game/keyboard.h"
#include "presentation/page_layouts.h"
#include "tests/app/page_art.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvane::app {
namespace {

using settings::ComputerLevel;
using namespace testing;
namespace at = layout::mainMenu;

// The colour the frame test expects at both side edges of the chosen entry's frame, and nowhere
// else on those rows.
constexpr Rgb frameRed{127, 0, 0};

// A press of a virtual key, from the keyboard (its physical key) or from a pad (none).
KeyInput press(std::uint16_t screenKey, bool pad = false) {
    // Only down and screenKey are set; the physical key is filled in for keyboard presses alone,
    // so a pad press has none.
    KeyInput input;
    input.down = true;
    input.screenKey = screenKey;
    // Up and Down get their arrow scancodes, and any other virtual key is paired with Return's.
    if (!pad)
        input.key = screenKey == vk::up     ? SDL_SCANCODE_UP
                    : screenKey == vk::down ? SDL_SCANCODE_DOWN
                                            : SDL_SCANCODE_RETURN;
    return input;
}

// Collects what the page reports. callbacks() captures this, so the Recorded must outlive any page
// built with it.
struct Recorded {
    std::vector<MenuEntry> chosen;
    std::vector<ComputerLevel> levels;
    MenuPage::Callbacks callbacks() {
        return {[this](MenuEntry e) { chosen.push_back(e); },
                [this](ComputerLevel l) { levels.push_back(l); }};
    }
};

// Every case runs twice, once from the keyboard and once from a pad, and moving must never fire a
// callback.
TEST(MenuPage, UpAndDownStopAtTheFirstAndLastEntryAndOtherKeysDoNothing) {
    struct Case {
        const char* what;
        std::vector<std::uint16_t> keys;
        MenuEntry selected;
    };
    const std::uint16_t up = vk::up, down = vk::down;
    // With seven entries, six Downs from the first reach exit and two more stay there. Three Downs
    // reach replays, and one Up then lands on online.
    const Case cases[] = {
        {"nothing pressed", {}, MenuEntry::twoPlayers},
        {"up on the first", {up, up}, MenuEntry::twoPlayers},
        {"down once", {down}, MenuEntry::computer},
        {"down to the last", {down, down, down, down, down, down}, MenuEntry::exit},
        {"down past the last", {down, down, down, down, down, down, down, down}, MenuEntry::exit},
        {"down and back", {down, down, down, up}, MenuEntry::online},
        {"Esc and player 1's keys", {down, vk::escape, 0x54, 0x47, vk::f10}, MenuEntry::computer},
    };
    for (const bool pad : {false, true})
        for (const Case& c : cases) {
            Recorded recorded;
            MenuPage page(ComputerLevel::normal, recorded.callbacks());
            for (std::uint16_t key : c.keys)
                page.key(press(key, pad));
            EXPECT_EQ(page.selected(), c.selected) << c.what << (pad ? " (pad)" : "");
            EXPECT_TRUE(recorded.chosen.empty()) << c.what;
            EXPECT_TRUE(recorded.levels.empty()) << c.what;
        }
}

TEST(MenuPage, LeftAndRightOnTheComputersEntryChangeItsLevelWithinItsEnds) {
    Recorded recorded;
    MenuPage page(ComputerLevel::normal, recorded.callbacks());
    // The first entry carries no level, so Left and Right here change nothing and report nothing.
    page.key(press(vk::left)); // the first entry: no level there
    page.key(press(vk::right));
    EXPECT_TRUE(recorded.levels.empty());
    page.key(press(vk::down));
    page.key(press(vk::left));
    // From normal: Left gives easy, which is reported, and a second Left changes nothing. Three
    // Rights then give normal, hard and hard again, so exactly three levels are recorded.
    page.key(press(vk::left)); // already the easiest: nothing to tell
    EXPECT_EQ(page.level(), ComputerLevel::easy);
    page.key(press(vk::right, true));
    page.key(press(vk::right, true));
    page.key(press(vk::right, true));
    EXPECT_EQ(page.level(), ComputerLevel::hard);
    EXPECT_EQ(recorded.levels,
              (std::vector<ComputerLevel>{ComputerLevel::easy, ComputerLevel::normal,
                                          ComputerLevel::hard}));
    // One Down reaches online, where Left leaves the hard level as it is.
    page.key(press(vk::down));
    page.key(press(vk::left)); // the online entry: no level there
    EXPECT_EQ(page.level(), ComputerLevel::hard);
    EXPECT_EQ(recorded.levels.size(), 3u);
}

TEST(MenuPage, EnterTakesTheFramedEntry) {
    Recorded recorded;
    MenuPage page(ComputerLevel::normal, recorded.callbacks());
    // Enter on each entry in turn, from a pad on odd entries, then Down; after exit the extra Down
    // stays put, so seven entries are chosen in menu order.
    for (int i = 0; i < menuEntryCount; ++i) {
        page.key(press(vk::enter, i % 2 == 1));
        page.key(press(vk::down));
    }
    EXPECT_EQ(recorded.chosen,
              (std::vector<MenuEntry>{MenuEntry::twoPlayers, MenuEntry::computer, MenuEntry::online,
                                      MenuEntry::replays, MenuEntry::options, MenuEntry::help,
                                      MenuEntry::exit}));
}

// The frame's left edge, halfway down, at the chosen entry's row only; the level line gold
// while the computer's entry is chosen.
TEST(MenuPage, TheFrameStandsOnTheChosenEntryOverTheLanguagesPicture) {
    for (const Language language : {Language::russian, Language::english}) {
        SCOPED_TRACE(language == Language::russian ? "ru" : "en");
        const OverlayArt art = embeddedArt(language);
        const Picture& menu = art.picture("glavnoe");
        MenuPage page(ComputerLevel::normal, {});
        for (int chosen = 0; chosen < menuEntryCount; ++chosen) {
            SCOPED_TRACE(chosen);
            page.select(static_cast<MenuEntry>(chosen));
            // The picture starts in a colour the menu art is not expected to hold, so any row the
            // draw left untouched fails the comparison with the menu's own picture.
            Picture picture(304, 364, Rgb{1, 2, 3});
            page.draw(picture, art);
            for (int entry = 0; entry < menuEntryCount; ++entry) {
                // The middle row of each entry's frame, sampled at its left column and its right
                // column.
                const int y = at::frameTop(entry) + at::frameHeight / 2;
                for (const int x : {at::frameLeft, at::frameLeft + at::frameWidth - 1})
                    EXPECT_EQ(picture.at(x, y) == frameRed, entry == chosen) << entry << " " << x;
            }
            // Beside the frame and the level's band, the picture is the menu's own.
            for (int y = 0; y < 364; ++y) {
                const bool band =
                    y >= at::levelBandTop && y < at::levelBandTop + at::levelBandHeight;
                const bool frame =
                    y >= at::frameTop(chosen) && y < at::frameTop(chosen) + at::frameHeight;
                if (band || frame)
                    continue;
                for (int x = 0; x < 304; ++x)
                    ASSERT_EQ(picture.at(x, y), menu.at(x, y)) << x << "," << y;
            }
            // Counts gold pixels in the level band. More than 20 means the level line was drawn,
            // which must happen for the computer's entry only.
            int gold = 0;
            for (int y = at::levelBandTop; y < at::levelBandTop + at::levelBandHeight; ++y)
                for (int x = 0; x < 304; ++x)
                    gold += picture.at(x, y) == Rgb{255, 196, 64} ? 1 : 0;
            EXPECT_EQ(gold > 20, chosen == static_cast<int>(MenuEntry::computer)) << gold;
        }
    }
}

TEST(MenuPage, TheLevelLineFitsItsBandInBothLanguages) {
    const TextFont& font = embeddedFont();
    // One line of the font has to fit inside the band's height.
    EXPECT_LE(font.lineHeight(), at::levelBandHeight);
    for (const Language language : {Language::russian, Language::english})
        for (const ComputerLevel level :
             {ComputerLevel::easy, ComputerLevel::normal, ComputerLevel::hard}) {
            const std::string line = computerLevelLine(level, wordsFor(language));
            // Each line must measure at most 296 pixels wide, less than the 304-pixel picture, and
            // must contain the right-pointing arrow.
            EXPECT_LE(font.width(line), 296) << line;
            EXPECT_NE(line.find("►"), std::string::npos);
        }
    EXPECT_EQ(computerLevelLine(ComputerLevel::hard, wordsFor(Language::english)),
              "◄  level: hard  ►");
    EXPECT_EQ(computerLevelLine(ComputerLevel::easy, wordsFor(Language::russian)),
              "◄  уровень: лёгкий  ►");
}

} // namespace
} // namespace quorvane::app
