// The notices: shown for their time, a newer one in place of the older, and a band at the
// picture's foot whose words fit it.
#include "app/notices.h"

#include "assets/assets.h"
#include "platform/bitmap.h"

#include <gtest/gtest.h>

namespace quorvane::app {
namespace {

using namespace std::chrono_literals;

// A notice lasts three seconds from its show time, and the end is not part of it: at 2999 ms it is
// shown, at 3000 ms it is gone. Before anything is shown, shown gives null and endsAt gives
// nothing.
TEST(Notices, ANoticeStaysItsTimeAndANewerOneTakesItsPlace) {
    Notices notices;
    // A default time point, the clock's epoch; only the offsets from it matter here.
    const Notices::Clock::time_point t0{};
    EXPECT_EQ(notices.shown(t0), nullptr);
    EXPECT_FALSE(notices.endsAt());
    notices.show("Sound off", t0);
    ASSERT_NE(notices.shown(t0 + 2999ms), nullptr);
    EXPECT_EQ(*notices.shown(t0 + 2999ms), "Sound off");
    EXPECT_EQ(notices.shown(t0 + 3000ms), nullptr);
    // At 2 s the first notice still has a second left, so there is nothing yet to expire.
    EXPECT_FALSE(notices.expire(t0 + 2s));
    notices.show("Sound on", t0 + 2s); // the newer one, for its own three seconds
    EXPECT_EQ(*notices.shown(t0 + 4s), "Sound on");
    // The newer notice's end replaces the older one's: 2 s + 3 s = 5 s, not the first notice's 3
    // s.
    EXPECT_EQ(notices.endsAt(), t0 + 5s);
    // Expiry is due at the end time itself. It reports true once, and after that endsAt is empty
    // again.
    EXPECT_TRUE(notices.expire(t0 + 5s));
    EXPECT_FALSE(notices.expire(t0 + 6s)); // told once
    EXPECT_FALSE(notices.endsAt());
}

TEST(Notices, TheSettingsProblemsAreSaidWithTheirLine) {
    const Words& en = wordsFor(Language::english);
    const Words& ru = wordsFor(Language::russian);
    settings::Loaded clean;
    // A default Loaded, neither unread nor with problems, gives no notice at all.
    EXPECT_EQ(settingsNotice(clean, en), std::nullopt);

    settings::Loaded unread;
    // An unread file gets the plain sentence with no line, whatever text its problems hold.
    unread.unread = true;
    unread.problems = {"settings.toml: cannot be read (a folder)"};
    EXPECT_EQ(settingsNotice(unread, en),
              "The settings file could not be read; playing with the default settings");

    const settings::Loaded broken = settings::parseSettings("[window]\nscale = \n", "s.toml");
    ASSERT_FALSE(broken.parsed);
    EXPECT_EQ(settingsNotice(broken, en), "The settings file could not be read (line 2); playing "
                                          "with the default settings");
    // The Russian words carry the line in their own form; only that fragment is checked.
    EXPECT_NE(settingsNotice(broken, ru)->find("(строка 2)"), std::string::npos);

    const settings::Loaded value =
        settings::parseSettings("# mine\n\n[sound]\nvolume = 400\n[window]\nscale = 0\n", "s.toml");
    ASSERT_TRUE(value.parsed);
    ASSERT_EQ(value.problems.size(), 2u);
    EXPECT_EQ(settingsNotice(value, en), "The settings file holds a value the game does not take "
                                         "(line 4); its default is used");
}

// The font is loaded from the assets anew for each test of the fixture.
class NoticeBand : public ::testing::Test {
  protected:
    const TextFont font =
        TextFont::load([](std::string_view n) { return assets::find(n); }, decodeBitmap);
};

TEST_F(NoticeBand, TheWordsAreBrokenToFitInTwoLinesAtMost) {
    const int width = 292;
    struct Case {
        std::string text;
        std::size_t lines;
    };
    // One line fits a short text; a long one breaks into two. A word wider than the band is cut
    // with an ellipsis. Placed after a short word, it goes to a second line. An empty text gives
    // no lines.
    const Case cases[] = {
        {"Sound off", 1},
        {"A pad was connected: it plays for player 2", 1},
        {"The settings file could not be read (line 12: expected a value); the defaults are "
         "used",
         2},
        {std::string(400, 'x'), 1}, // one endless word: cut with an ellipsis
        {"word " + std::string(300, 'y') + " more words after it", 2},
        {"", 0},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = noticeLines(font, c.text, width);
        EXPECT_EQ(lines.size(), c.lines) << c.text;
        for (const std::string& line : lines)
            EXPECT_LE(font.width(line), width) << line;
    }
    // A Russian text is cut between whole characters.
    std::string russian;
    // 200 copies of a two-byte letter make 400 bytes, far wider than one line.
    for (int i = 0; i < 200; ++i)
        russian += "\xD0\x96"; // Ж
    for (const std::string& line : noticeLines(font, russian, width))
        EXPECT_EQ(decodeUtf8(line).find(U'\uFFFD'), std::u32string::npos);
}

TEST_F(NoticeBand, TheBandCoversOnlyThePicturesFoot) {
    Picture picture(304, 364, Rgb{10, 120, 10});
    // A copy of the untouched picture, so the changed pixels can be found row by row.
    const Picture before = picture;
    drawNotice(picture, font, "Sound off");
    int changedRows = 0;
    for (int y = 0; y < picture.height(); ++y) {
        bool changed = false;
        for (int x = 0; x < picture.width(); ++x)
            changed = changed || picture.at(x, y) != before.at(x, y);
        if (changed) {
            ++changedRows;
            EXPECT_GE(y, picture.height() - 16) << y; // the outer wall's row alone
        }
    }
    EXPECT_EQ(changedRows, 16);
}

} // namespace
} // namespace quorvane::app
