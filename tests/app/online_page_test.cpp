// The online screen: hosting, joining by a typed address, a refused address said on the page,
// watching a game typed or found.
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
    std::optional<net::Endpoint> hosted, joined, watched;
    int backs = 0;
    bool takingText = false;
};

OnlinePage::Callbacks callbacksInto(Calls& calls) {
    return {[&calls](const net::Endpoint& at) { calls.hosted = at; },
            [&calls](const net::Endpoint& at) { calls.joined = at; }, [&calls] { ++calls.backs; },
            [&calls](bool on) { calls.takingText = on; },
            [&calls](const net::Endpoint& at) { calls.watched = at; }};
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
    EXPECT_EQ(page.address(), "10.0.0.75:41415 ") << "control characters are left out";
    page.key(press(vk::enter));
    ASSERT_TRUE(calls.joined);
    EXPECT_EQ(*calls.joined, (net::Endpoint{"10.0.0.75", 41415}));
    EXPECT_FALSE(calls.takingText);
}

TEST(OnlinePage, JoinsByTheHostsCodeReadAsAPersonTypesIt) {
    Calls calls;
    OnlinePage page(callbacksInto(calls));
    page.key(press(vk::down));
    page.text(" 30ag 085p ");
    page.key(press(vk::enter));
    ASSERT_TRUE(calls.joined);
    EXPECT_EQ(*calls.joined, (net::Endpoint{"192.168.1.5", 41414}));
}

TEST(OnlinePage, RefusesWhatIsNeitherACodeNorAnAddressAndKeepsTheText) {
    using Refusal = OnlinePage::Refusal;
    const struct {
        const char* typed;
        Refusal why;
    } cases[] = {{"", Refusal::address},           {"host:0", Refusal::address},
                 {"host:99999", Refusal::address}, {"::1", Refusal::address},
                 {"30AG-085Q", Refusal::code},     {"30AG-08", Refusal::code}};
    for (const auto& c : cases) {
        Calls calls;
        OnlinePage page(callbacksInto(calls));
        page.key(press(vk::down));
        page.text(c.typed);
        page.key(press(vk::enter));
        EXPECT_FALSE(calls.joined) << c.typed;
        EXPECT_EQ(page.refused(), c.why) << c.typed;
        EXPECT_EQ(page.address(), c.typed);
        page.text("x");
        EXPECT_EQ(page.refused(), Refusal::none) << "an edit clears the refusal";
    }
}

TEST(OnlinePage, AGameFoundOnTheNetworkIsJoinedByChoosingIt) {
    Calls calls;
    OnlinePage page(callbacksInto(calls));
    page.setGames({{"kitchen", {"192.168.1.7", 41414}}, {"attic", {"192.168.1.9", 5000}}});
    for (int i = 0; i < 5; ++i) // past the last game: it stays there
        page.key(press(vk::down));
    EXPECT_EQ(page.selected(), OnlinePage::Row::game);
    EXPECT_FALSE(calls.takingText) << "a game chosen takes no text";
    page.key(press(vk::enter));
    ASSERT_TRUE(calls.joined);
    EXPECT_EQ(*calls.joined, (net::Endpoint{"192.168.1.9", 5000}));
    // The games go while one is chosen: the choice falls back to the field.
    page.setGames({});
    EXPECT_EQ(page.selected(), OnlinePage::Row::join);
    // No more games are listed than the page has room for.
    page.setGames(std::vector<LanGame>(9, LanGame{"x", {"10.0.0.1", 41414}}));
    EXPECT_EQ(page.games().size(), OnlinePage::maxGames);
}

TEST(OnlinePage, TabOnTheFieldOrWOnAFoundGameWatchesInPlaceOfJoining) {
    const std::vector<LanGame> found{{"kitchen", {"192.168.1.7", 41414}},
                                     {"attic", {"192.168.1.9", 5000}}};
    const struct {
        const char* what;
        int downs;         // presses of Down from the host row
        const char* typed; // into the field, when it is chosen
        PhysicalKey key;   // then pressed
        std::optional<net::Endpoint> watched;
        OnlinePage::Refusal refusal;
    } cases[] = {
        {"an address typed", 1, "10.0.0.75:41415", SDL_SCANCODE_TAB,
         net::Endpoint{"10.0.0.75", 41415}, OnlinePage::Refusal::none},
        {"a code typed", 1, "30ag 085p", SDL_SCANCODE_TAB, net::Endpoint{"192.168.1.5", 41414},
         OnlinePage::Refusal::none},
        {"a code with a typo", 1, "30AG-085Q", SDL_SCANCODE_TAB, std::nullopt,
         OnlinePage::Refusal::code},
        {"W on the field is typing", 1, "10.0.0.1", SDL_SCANCODE_W, std::nullopt,
         OnlinePage::Refusal::none},
        {"W on the second game found", 3, "", SDL_SCANCODE_W, net::Endpoint{"192.168.1.9", 5000},
         OnlinePage::Refusal::none},
        {"Tab on a game found", 2, "", SDL_SCANCODE_TAB, std::nullopt, OnlinePage::Refusal::none},
        {"W on the host row", 0, "", SDL_SCANCODE_W, std::nullopt, OnlinePage::Refusal::none},
    };
    for (const auto& c : cases) {
        Calls calls;
        OnlinePage page(callbacksInto(calls));
        page.setGames(found);
        for (int i = 0; i < c.downs; ++i)
            page.key(press(vk::down));
        page.text(c.typed);
        page.key(press(0, c.key));
        EXPECT_EQ(calls.watched, c.watched) << c.what;
        EXPECT_FALSE(calls.joined) << c.what;
        EXPECT_FALSE(calls.hosted) << c.what;
        EXPECT_EQ(page.refused(), c.refusal) << c.what;
        if (c.watched && c.downs == 1) {
            EXPECT_FALSE(calls.takingText) << c.what << ": the field is left";
        }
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
        page.setGames({{"kitchen", {"192.168.1.7", 41414}}});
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
              Word::onlinePageJoin, Word::onlinePageJoinHint, Word::onlinePageKeys,
              Word::onlinePageGames, Word::onlinePageNoGames, Word::onlinePageWatchKeys})
            EXPECT_LE(font.width(wordsFor(language)(word, {"41414"})), 304 - 2 * 16)
                << wordsFor(language)(word);
    }
}

} // namespace
} // namespace quorvane::app
