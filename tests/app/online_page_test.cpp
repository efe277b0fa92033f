// The online screen: hosting, joining by a typed address, a refused address said on the page.
#include "app/online_page.h"

#include "assets/assets.h"
#include "game/keyboard.h"
#include "platform/bitmap.h"
#include "presentation/pictures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvane::app {
namespace {

struct Calls {
    std::optional<net::Endpoint> hosted, joined;
    int backs = 0;
    bool takingText = false;
};

OnlinePage::Callbacks callbacksInto(Calls& calls) {
    return {[&calls](const net::Endpoint& at) { calls.hosted = at; },
            [&calls](const net::Endpoint& at) { calls.joined = at; }, [&calls] { ++calls.backs; },
            [&calls](bool on) { calls.takingText = on; }};
}

KeyInput press(std::uint16_t screenKey, PhysicalKey key = SDL_SCANCODE_UNKNOWN) {
    KeyInput input;
    input.down = true;
    input.screenKey = screenKey;
    input.key = key;
    return input;
}

TEST(OnlinePage, HostsOnTheGamesPortOnEveryInterface) {
    Calls calls;
    OnlinePage page(callbacksInto(calls));
    page.shown();
    EXPECT_FALSE(calls.takingText) << "the host row takes no text: the keys stay the players'";
    page.key(press(vk::enter));
    ASSERT_TRUE(calls.hosted);
    EXPECT_EQ(*calls.hosted, net::Endpoint{});
    EXPECT_FALSE(calls.joined);
}

TEST(OnlinePage, JoinsTheAddressTypedAndMendedWithBackspace) {
    Calls calls;
    OnlinePage page(callbacksInto(calls));
    page.key(press(vk::down));
    EXPECT_TRUE(calls.takingText);
    page.text("10.0.0.77");
    page.key(press(0, SDL_SCANCODE_BACKSPACE));
    page.text("5:41415\x01 ");
    EXPECT_EQ(page.address(), "10.0.0.75:41415") << "control characters and spaces are left out";
    page.key(press(vk::enter));
    ASSERT_TRUE(calls.joined);
    EXPECT_EQ(*calls.joined, (net::Endpoint{"10.0.0.75", 41415}));
    EXPECT_FALSE(calls.takingText);
}

TEST(OnlinePage, RefusesWhatIsNotAnAddressAndKeepsTheText) {
    const struct { const char* typed; } cases[] = {{""}, {"host:0"}, {"host:99999"}, {"::1"}};
    for (const auto& c : cases) {
        Calls calls;
        OnlinePage page(callbacksInto(calls));
        page.key(press(vk::down));
        page.text(c.typed);
        page.key(press(vk::enter));
        EXPECT_FALSE(calls.joined) << c.typed;
        EXPECT_TRUE(page.refused()) << c.typed;
        EXPECT_EQ(page.address(), c.typed);
        page.text("x");
        EXPECT_FALSE(page.refused()) << "an edit clears the refusal";
    }
}

TEST(OnlinePage, EscapeGoesBackAndTheFieldIsBounded) {
    Calls calls;
    OnlinePage page(callbacksInto(calls), std::string(1000, 'a'));
    EXPECT_EQ(page.address().size(), OnlinePage::maxAddress);
    page.key(press(vk::down));
    page.text("b");
    EXPECT_EQ(page.address().size(), OnlinePage::maxAddress);
    page.key(press(vk::escape));
    EXPECT_EQ(calls.backs, 1);
    EXPECT_FALSE(calls.takingText);
}

TEST(OnlinePage, DrawsTheRefusalInEitherLanguage) {
    const PictureFinder find = [](std::string_view name) { return assets::find(name); };
    const TextFont font = TextFont::load(find, decodeBitmap);
    for (const Language language : {Language::russian, Language::english}) {
        std::optional<Picture> menu;
        const OverlayArt art{
            font, wordsFor(language), language, [&](std::string_view name) -> const Picture& {
                menu = loadPicture(find, decodeBitmap, pictureNameIn(language, name, find));
                return *menu;
            }};
        Calls calls;
        OnlinePage page(callbacksInto(calls));
        page.key(press(vk::down));
        page.text("nowhere:0");
        Picture before(304, 364), after(304, 364);
        page.draw(before, art);
        page.key(press(vk::enter));
        page.draw(after, art);
        EXPECT_FALSE(before == after) << "the refusal shows";
        // The refusal wraps; the rest must fit a line.
        for (const Word word :
             {Word::onlinePageTitle, Word::onlinePageHost, Word::onlinePageHostHint,
              Word::onlinePageJoin, Word::onlinePageJoinHint, Word::onlinePageKeys})
            EXPECT_LE(font.width(wordsFor(language)(word, {"41414"})), 304 - 2 * 16)
                << wordsFor(language)(word);
    }
}

} // namespace
} // namespace quorvane::app
