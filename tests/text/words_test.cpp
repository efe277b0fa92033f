// The tables of words: every word in both languages, with exactly its parameters, and the
// Russian words the game has always had kept as they were.
#include "text/words.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quorvane {
namespace {

// The placeholders a pattern holds, {1} to {9}.
std::set<int> placeholdersOf(std::string_view pattern) {
    std::set<int> found;
    for (std::size_t i = 0; i + 2 < pattern.size(); ++i)
        if (pattern[i] == '{' && pattern[i + 1] >= '0' && pattern[i + 1] <= '9' &&
            pattern[i + 2] == '}')
            found.insert(pattern[i + 1] - '0');
    return found;
}

bool validUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80         ? 1
                                   : (c >> 5) == 6  ? 2
                                   : (c >> 4) == 14 ? 3
                                   : (c >> 3) == 30 ? 4
                                                    : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

TEST(Words, EveryWordInBothLanguagesWithExactlyItsParameters) {
    for (const Language language : {Language::russian, Language::english}) {
        const Words& words = wordsFor(language);
        EXPECT_EQ(words.language(), language);
        for (int n = 0; n < wordCount; ++n) {
            const auto word = static_cast<Word>(n);
            SCOPED_TRACE(std::string(languageCode(language)) + " word " + std::to_string(n));
            const std::string_view pattern = words[word];
            EXPECT_FALSE(pattern.empty());
            EXPECT_TRUE(validUtf8(pattern)) << pattern;
            std::set<int> expected;
            for (int p = 1; p <= parametersOf(word); ++p)
                expected.insert(p);
            EXPECT_EQ(placeholdersOf(pattern), expected) << pattern;
            // Filled, nothing of a placeholder is left.
            const std::string filled = words(word, {"<a>", "<b>", "<c>", "<d>"});
            EXPECT_TRUE(placeholdersOf(filled).empty()) << filled;
            for (int p = 1; p <= parametersOf(word); ++p)
                EXPECT_NE(filled.find(std::string("<") + char('a' + p - 1) + ">"),
                          std::string::npos)
                    << filled;
        }
    }
}

TEST(Words, RussianWordsAreRussianNotEnglishLeftOver) {
    // Only the times sign reads the same in both.
    const Words& russian = wordsFor(Language::russian);
    const Words& english = wordsFor(Language::english);
    for (int n = 0; n < wordCount; ++n) {
        const auto word = static_cast<Word>(n);
        if (word == Word::replayFast)
            continue;
        EXPECT_NE(russian[word], english[word]) << "word " << n;
    }
}

TEST(Words, TheGamesOwnRussianTextsStayAsTheyWere) {
    const Words& russian = wordsFor(Language::russian);
    EXPECT_EQ(russian(Word::updateQuestion, {"v.1.2"}),
              "Текущая актуальная версия v.1.2.\nПерейти к странице загрузки новой версии?");
    // And the words of the game's pictures in the same style.
    EXPECT_EQ(russian[Word::onlineWaiting], "Ожидание соперника");
    EXPECT_EQ(russian[Word::onlineGiveUp], " (Esc — отмена)");
}

TEST(Words, ThePlaceholdersFilled) {
    const struct {
        std::string_view pattern;
        std::initializer_list<std::string_view> args;
        std::string filled;
    } cases[] = {
        {"{1}, port {2}", {"host", "41414"}, "host, port 41414"},
        {"{2}:{1}:{2}", {"a", "b"}, "b:a:b"},
        {"no placeholder", {"x"}, "no placeholder"},
        {"{1} and {3}", {"one"}, "one and {3}"}, // no argument: left as it is
        {"{0} {10} {x} {", {"a"}, "{0} {10} {x} {"},
        {"{1}", {"{2}"}, "{2}"}, // an argument is never read as a pattern
        {"", {}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fillPlaceholders(c.pattern, c.args), c.filled) << c.pattern;
}

} // namespace
} // namespace quorvane
