// The words drawn at run time: UTF-8 read safely, every character of both alphabets in the
// embedded strip, the text laid in its colour inside its own box.
#include "presentation/text_font.h"

#include "assets/assets.h"
#include "platform/bitmap.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(TextFont, Utf8IsReadSafely) {
    constexpr char32_t bad = 0xfffd;
    struct Case {
        std::string text;
        std::u32string characters;
    };
    const Case cases[] = {
        {"Esc", U"Esc"},
        {"\xD0\x9F\xD0\xB0\xD1\x83\xD0\xB7\xD0\xB0", U"\u041F\u0430\u0443\u0437\u0430"}, // Пауза
        {"\xE2\x80\x94", U"\u2014"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"a\x80"
         "b",
         {U'a', bad, U'b'}},        // a stray continuation byte
        {"a\xD0", {U'a', bad}},     // cut short at the end
        {"\xE2\x80x", {bad, U'x'}}, // cut short before another character
        {"\xC0\x80", {bad, bad}},   // an overlong NUL: C0 never starts a character
        {"\xE0\x80\x80", {bad}},    // overlong in three bytes
        {"\xED\xA0\x80", {bad}},    // a surrogate
        {"\xF5\x80\x80\x80", {bad, bad, bad, bad}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeUtf8(c.text), c.characters) << c.text;
}

class EmbeddedFont : public ::testing::Test {
  protected:
    const TextFont font =
        TextFont::load([](std::string_view n) { return assets::find(n); }, decodeBitmap);
};

TEST_F(EmbeddedFont, EveryLetterOfBothAlphabetsHasAGlyph) {
    for (char32_t c = U' '; c < 0x7f; ++c)
        EXPECT_TRUE(font.has(c)) << static_cast<int>(c);
    for (char32_t c = 0x410; c < 0x450; ++c)
        EXPECT_TRUE(font.has(c)) << static_cast<int>(c);
    for (char32_t c : {U'\u0401', U'\u0451', U'\u2014', U'\u2026', U'\u25C4', U'\u25BA', U'\u00D7'})
        EXPECT_TRUE(font.has(c)) << static_cast<int>(c);
    EXPECT_FALSE(font.has(U'\u20AC')); // no euro: drawn as '?'
}

TEST_F(EmbeddedFont, TextIsLaidInItsColourInsideItsBox) {
    const Rgb navy{0, 8, 56};
    const Rgb gold{255, 200, 0};
    Picture picture(120, 40, navy);
    const std::string text = "\xD0\x9F\xD0\x90\xD0\xA3\xD0\x97\xD0\x90 Pause"; // ПАУЗА Pause
    const int width = font.draw(picture, 10, 5, text, gold, Face::bold);
    EXPECT_EQ(width, font.width(text, Face::bold));
    EXPECT_GT(width, font.width(text, Face::regular) - 1);
    int inked = 0, full = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.at(x, y) == navy)
                continue;
            ++inked;
            full += picture.at(x, y) == gold;
            const bool inside =
                x >= 10 && x < 10 + width + 2 && y >= 5 && y < 5 + font.lineHeight();
            EXPECT_TRUE(inside) << x << "," << y;
        }
    EXPECT_GT(inked, 100);
    EXPECT_GT(full, 20); // the strokes' middles take the colour itself
}

TEST_F(EmbeddedFont, AMissingCharacterIsAQuestionMarkAndTheEdgesClip) {
    Picture euro(30, 20, black), question(30, 20, black);
    font.draw(euro, 2, 2, "\xE2\x82\xAC", white);
    font.draw(question, 2, 2, "?", white);
    EXPECT_EQ(euro, question);
    // Text hanging over every edge draws what falls inside and nothing else.
    Picture small(8, 6, black);
    for (const auto& [x, y] : {std::pair{-5, -7}, {4, 3}, {-100, 0}, {0, 100}, {7, -3}})
        font.draw(small, x, y, "WWW \xD0\x96\xD0\x96", white, Face::bold);
    EXPECT_NE(small, Picture(8, 6, black));
}

} // namespace
} // namespace quorvane
