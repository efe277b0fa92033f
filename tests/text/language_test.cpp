/*
 * Tests that languageOfLocale takes the first of its three arguments that is set and not empty,
 * gives Russian for Russian locales, C, POSIX and an all-unset environment, and English otherwise.
 * Also tests that language codes convert both ways and match exactly.
 */
#include "text/language.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(Language, TheLocaleDecidesWhenNothingElseDoes) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language language;
    };
    // The last case shows a C value in the first argument deciding for Russian even when the last
    // names English.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, Language::russian}, // nothing set: the game's own
        {nullptr, nullptr, "C", Language::russian},
        {nullptr, nullptr, "POSIX", Language::russian},
        {nullptr, nullptr, "C.UTF-8", Language::russian},
        {nullptr, nullptr, "ru_RU.UTF-8", Language::russian},
        {nullptr, nullptr, "ru", Language::russian},
        {nullptr, nullptr, "ru_UA.UTF-8@euro", Language::russian},
        {nullptr, nullptr, "en_US.UTF-8", Language::english},
        {nullptr, nullptr, "de_DE.UTF-8", Language::english},
        {nullptr, nullptr, "rue_SK", Language::english}, // Rusyn is not Russian
        // The first one set and not empty decides.
        {"en_GB.UTF-8", "ru_RU.UTF-8", "ru_RU.UTF-8", Language::english},
        {"", "en_US.UTF-8", "ru_RU.UTF-8", Language::english},
        {nullptr, "ru_RU.UTF-8", "en_US.UTF-8", Language::russian},
        {"", "", "en_US.UTF-8", Language::english},
        {"C", nullptr, "en_US.UTF-8", Language::russian},
    };
    // A failing case prints its three inputs, with - for one that is unset.
    for (const Case& c : cases)
        EXPECT_EQ(languageOfLocale(c.lcAll, c.lcMessages, c.lang), c.language)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
}

TEST(Language, CodesBothWays) {
    // Each language's code maps back to that language.
    for (const Language language : {Language::russian, Language::english})
        EXPECT_EQ(languageOfCode(languageCode(language)), language);
    // Codes must match exactly: an uppercase code, one with a region or an empty one gives no
    // language.
    EXPECT_EQ(languageOfCode("RU"), std::nullopt);
    EXPECT_EQ(languageOfCode("ru_RU"), std::nullopt);
    EXPECT_EQ(languageOfCode(""), std::nullopt);
}

} // namespace
} // namespace quorvane
