// The help page: the picture of the controls untouched while every key is the default, a
// rebound key's cap redrawn in its place alone, and the list of every key with the keys
// really bound, fitting the picture in both languages.
#include "app/help_page.h"

#include "game/keyboard.h"
#include "presentation/page_layouts.h"
#include "tests/app/page_art.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace quorvane::app {
namespace {

using namespace testing;
namespace caps = layout::helpKeys;

// Builds a key-down input with only the screen key set, so a test can hand HelpPage::key a plain
// press of one key.
KeyInput press(std::uint16_t screenKey) {
    KeyInput input;
    input.down = true;
    input.screenKey = screenKey;
    return input;
}

// The keys named as a settings file names them: keys[player - 1][control].
KeyBindingTable bound(std::initializer_list<std::tuple<int, Control, const char*>> names) {
    // keys starts value-initialised, so every control not named keeps an empty entry; apply must
    // return an empty result for the test's names, and the EXPECT fails the test at once if a name
    // is not taken.
    decltype(settings::Settings::keys) keys{};
    for (const auto& [player, control, name] : names)
        keys[player - 1][static_cast<int>(control)] = {name};
    KeyBindingTable table;
    EXPECT_TRUE(table.apply(keys).empty());
    return table;
}

// The page is drawn over a canvas filled with an odd colour, so comparing with the embedded
// picture also shows that the page covered all 304 by 364 pixels.
Picture drawn(const HelpPage& page, Language language) {
    Picture picture(304, 364, Rgb{1, 2, 3});
    page.draw(picture, embeddedArt(language));
    return picture;
}

const Language languages[] = {Language::russian, Language::english};

// A default table and an empty handler for going back: nothing is rebound, so both languages must
// match the stored help picture pixel for pixel.
TEST(HelpPage, WithTheDefaultKeysTheFirstPageIsTheHelpPictureItself) {
    const KeyBindingTable keys;
    const HelpPage page(keys, keyName, {});
    for (const Language language : languages)
        EXPECT_EQ(drawn(page, language), embeddedPicture(language, "help"));
}

// Each case rebinds one control of one player and leaves every other key at its default.
TEST(HelpPage, AReboundKeyRedrawsItsCapAloneWithItsName) {
    struct Case {
        int player;
        Control control;
        const char* name;
    };
    const Case cases[] = {
        {1, Control::up, "Y"},          {1, Control::bomb, "Space"},
        {2, Control::left, "Keypad 4"}, {2, Control::bomb, "Right Ctrl"},
        {2, Control::right, "L"},
    };
    for (const Language language : languages)
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const KeyBindingTable keys = bound({{c.player, c.control, c.name}});
            const HelpPage page(keys, keyName, {});
            const Picture picture = drawn(page, language);
            // changedPixels gives how many pixels differ and their bounding box; the box must fall
            // inside the square of side caps::cap at the rebound control's cap place.
            const Changed changed = changedPixels(picture, embeddedPicture(language, "help"));
            const caps::CapPlace place = caps::capOf(c.player, static_cast<int>(c.control));
            // More than 10 changed pixels: the new name was really drawn, not just a stray pixel.
            ASSERT_GT(changed.count, 10);
            EXPECT_GE(changed.left, place.x);
            EXPECT_GE(changed.top, place.y);
            EXPECT_LT(changed.right, place.x + caps::cap);
            EXPECT_LT(changed.bottom, place.y + caps::cap);
            // Still a cap: its white edge, cut corners.
            EXPECT_EQ(picture.at(place.x + caps::cap / 2, place.y), white);
            EXPECT_EQ(picture.at(place.x, place.y + caps::cap - 2), white);
            // The cap's top-left corner pixel is not white, because the corners are cut.
            EXPECT_NE(picture.at(place.x, place.y), white);
        }
}

TEST(HelpPage, TwoCapsRedrawnLikeTheDefaultLookTheSameAsDrawn) {
    // Swapping player 1's left and right keys redraws both caps with the other's letter: the
    // same letters the picture has, so the cap's look is kept close to the picture's own.
    const KeyBindingTable keys = bound({{1, Control::left, "H"}, {1, Control::right, "F"}});
    const HelpPage page(keys, keyName, {});
    const Picture picture = drawn(page, Language::russian);
    const Picture& help = embeddedPicture(Language::russian, "help");
    // The two caps whose letters were swapped.
    const caps::CapPlace left = caps::capOf(1, 2), right = caps::capOf(1, 3);
    int same = 0, differ = 0;
    for (int y = 0; y < caps::cap; ++y)
        for (int x = 0; x < caps::cap; ++x) {
            // Each redrawn cap is compared, pixel for pixel, with the other cap in the stored
            // picture, in both directions, so every pixel position is counted twice.
            const bool a = picture.at(left.x + x, left.y + y) == help.at(right.x + x, right.y + y);
            const bool b = picture.at(right.x + x, right.y + y) == help.at(left.x + x, left.y + y);
            (a ? same : differ) += 1;
            (b ? same : differ) += 1;
        }
    // same must be more than nine times differ, so over 90% of the compared pixels must agree.
    EXPECT_GT(same, 9 * differ) << same << " " << differ;
}

// Trace of the pages: Enter and T leave page 1; right goes to 2; down stays on 2; up comes back to
// 1; down and left on page 1 stay there; only Esc calls the back handler.
TEST(HelpPage, ArrowsTurnThePagesEscGoesBackAndTheCaptionSaysWhereArrowsLead) {
    const KeyBindingTable keys;
    int backs = 0;
    HelpPage page(keys, keyName, {[&] { ++backs; }});
    const Words& en = wordsFor(Language::english);
    EXPECT_EQ(page.page(), 1);
    EXPECT_EQ(page.caption(en), "Help — → all keys");
    page.key(press(vk::enter));
    page.key(press(0x54)); // player 1's T
    EXPECT_EQ(page.page(), 1);
    page.key(press(vk::right));
    EXPECT_EQ(page.page(), 2);
    EXPECT_EQ(page.caption(en), "Help — ← controls");
    page.key(press(vk::down));
    EXPECT_EQ(page.page(), 2);
    page.key(press(vk::up));
    EXPECT_EQ(page.page(), 1);
    page.key(press(vk::down));
    page.key(press(vk::left));
    EXPECT_EQ(page.page(), 1);
    page.key(press(vk::down));
    EXPECT_EQ(backs, 0);
    page.key(press(vk::escape));
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(page.page(), 1) << "the help opens on its picture again";
    EXPECT_NE(page.caption(wordsFor(Language::russian))->find("все клавиши"), std::string::npos);
}

TEST(HelpPage, TheListOfKeysNamesTheKeysReallyBound) {
    const KeyBindingTable defaults;
    const HelpPage page(defaults, keyName, {});
    const std::vector<std::string> en = page.allKeysLines(wordsFor(Language::english));
    ASSERT_GE(en.size(), 3u);
    EXPECT_EQ(en[1], "Player 1: ↑ T  ↓ G  ← F  → H  bomb Q");
    EXPECT_EQ(en[2], "Player 2: ↑ Up  ↓ Down  ← Left  → Right  bomb Keypad + / =");
    const std::vector<std::string> ru = page.allKeysLines(wordsFor(Language::russian));
    EXPECT_EQ(ru[1], "Игрок 1: ↑ T  ↓ G  ← F  → H  бомба Q");

    const KeyBindingTable rebound = bound({{1, Control::bomb, "Right Shift"}});
    const HelpPage after(rebound, keyName, {});
    EXPECT_EQ(after.allKeysLines(wordsFor(Language::english))[1],
              "Player 1: ↑ T  ↓ G  ← F  → H  bomb Right Shift");
    // Every key that does something is there.
    std::string all;
    for (const std::string& line : after.allKeysLines(wordsFor(Language::english)))
        all += line + "\n";
    // Each fragment must appear somewhere in the joined list.
    for (const char* key : {"Esc", "Enter", "F10", "F11", "Alt+Enter", "M:", "R ", "Start", "Back",
                            "A/B", "COMPUTER"})
        EXPECT_NE(all.find(key), std::string::npos) << key;
}

// The second page in both languages, with the default keys and with long names: every line
// within the picture's width, and the list clear of the way back at the foot.
TEST(HelpPage, TheListFitsThePictureInBothLanguages) {
    const KeyBindingTable defaults;
    // Long names for all five of player 1's controls and for player 2's bomb, to push the player
    // lines as wide as the test can make them.
    const KeyBindingTable longNames = bound({{1, Control::up, "Right Shift"},
                                             {1, Control::down, "Right Ctrl"},
                                             {1, Control::left, "Left Alt"},
                                             {1, Control::right, "Backspace"},
                                             {1, Control::bomb, "Left Shift"},
                                             {2, Control::bomb, "Keypad ."}});
    const TextFont& font = embeddedFont();
    for (const KeyBindingTable* keys : {&defaults, &longNames})
        for (const Language language : languages) {
            HelpPage page(*keys, keyName, {});
            // Turns to page 2, so the picture drawn below is the list of keys.
            page.key(press(vk::right));
            const std::vector<std::string> lines = page.allKeysLines(wordsFor(language));
            for (std::size_t i = 0; i < lines.size(); ++i)
                for (const std::string& part :
                     wrapText(font, lines[i], 288, i == 1 || i == 2 ? "  " : " "))
                    EXPECT_LE(font.width(part, i == 0 ? Face::bold : Face::regular), 288) << part;
            const Picture picture = drawn(page, language);
            // The background colour is read from the top-left pixel of the help picture. footTop
            // is where the foot line begins: one line height plus 4 pixels above the bottom.
            const Rgb navy = embeddedPicture(language, "help").at(0, 0);
            const int footTop = 364 - font.lineHeight() - 4;
            // The three rows just above the foot must still be background, so the list stops short
            // of the way back.
            for (int y = footTop - 3; y < footTop; ++y)
                for (int x = 0; x < 304; ++x)
                    ASSERT_EQ(picture.at(x, y), navy) << "the list reaches row " << y;
            // More than 2000 pixels differ from a plain navy page, so the list was really drawn.
            EXPECT_GT(changedPixels(picture, Picture(304, 364, navy)).count, 2000);
        }
}

TEST(HelpPage, CapLabelsAndWrapping) {
    const std::pair<const char*, const char*> labels[] = {
        {"T", "T"},
        {"Up", "↑"},
        {"Right", "→"},
        {"Keypad +", "+"},
        {"Keypad 8", "8"},
        {"Right Ctrl", "RCtrl"},
        {"Left Shift", "LShift"},
        {"Space", "Space"},
    };
    for (const auto& [name, label] : labels)
        EXPECT_EQ(capLabel(name), label) << name;
    const TextFont& font = embeddedFont();
    // The limit is exactly the width of "aa  bb", so two words fit and "cc" moves to a second
    // line. The two-space gap is kept inside each line.
    const std::vector<std::string> lines = wrapText(font, "aa  bb  cc", font.width("aa  bb"), "  ");
    EXPECT_EQ(lines, (std::vector<std::string>{"aa  bb", "cc"}));
    // Empty text gives no lines, and a word wider than the limit stays whole on a line of its own.
    EXPECT_EQ(wrapText(font, "", 100), std::vector<std::string>{});
    EXPECT_EQ(wrapText(font, "wide", 1), std::vector<std::string>{"wide"});
}

} // namespace
} // namespace quorvane::app
