// The online screen: hosting, joining by a typed address, a refused address said on the page,
// watching a game typed, found or joined lately, the games on this network with their round
// trip, the games joined lately.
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

// Each field records what one callback was last given. The optionals stay empty while their
// callback is never called.
struct Calls {
    std::optional<net::Endpoint> hosted, joined, watched;
    int backs = 0;
    bool takingText = false;
    std::optional<std::string> remembered; // the recent entry given before the join
    std::optional<std::vector<std::string>> recentLeft;
};

// The lambdas are in the order of OnlinePage::Callbacks: host, join, back, taking text, watch,
// remember, recent left. They hold calls by reference, so calls must outlive the page. The join
// callback fails the test unless remember was called first.
OnlinePage::Callbacks callbacksInto(Calls& calls) {
    return {[&calls](const net::Endpoint& at) { calls.hosted = at; },
            [&calls](const net::Endpoint& at) {
                EXPECT_TRUE(calls.remembered) << "the entry comes before the join";
                calls.joined = at;
            },
            [&calls] { ++calls.backs; },
            [&calls](bool on) { calls.takingText = on; },
            [&calls](const net::Endpoint& at) { calls.watched = at; },
            [&calls](const std::string& entry) { calls.remembered = entry; },
            [&calls](const std::vector<std::string>& left) { calls.recentLeft = left; }};
}

// A key-down with both codes. screenKey is the page's own key, and key is the physical scancode,
// unknown by default. Tests give screenKey 0 when only the physical key should count.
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
    // The page starts on the host row.
    page.shown();
    EXPECT_FALSE(calls.takingText) << "the host row takes no text: the keys stay the players'";
    page.key(press(vk::enter));
    ASSERT_TRUE(calls.hosted);
    // The test expects hosting at a default Endpoint and never a join.
    EXPECT_EQ(*calls.hosted, net::Endpoint{});
    EXPECT_FALSE(calls.joined);
}

TEST(OnlinePage, JoinsTheAddressTypedAndMendedWithBackspace) {
    Calls calls;
    OnlinePage page(callbacksInto(calls));
    // One Down goes from the host row to the address field, which turns text input on.
    page.key(press(vk::down));
    EXPECT_TRUE(calls.takingText);
    page.text("10.0.0.77");
    // Backspace is sent by its physical key alone and removes the last character, the 7.
    page.key(press(0, SDL_SCANCODE_BACKSPACE));
    page.text("5:41415\x01 ");
    EXPECT_EQ(page.address(), "10.0.0.75:41415 ") << "control characters are left out";
    page.key(press(vk::enter));
    ASSERT_TRUE(calls.joined);
    EXPECT_EQ(*calls.joined, (net::Endpoint{"10.0.0.75", 41415}));
    // Joining leaves the field, so text input is turned off again.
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
    EXPECT_EQ(calls.remembered, "30ag 085p") << "remembered as typed, without the spaces around";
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
        EXPECT_FALSE(calls.remembered) << "a typo is never remembered: " << c.typed;
        EXPECT_EQ(page.refused(), c.why) << c.typed;
        // A refused text stays in the field as typed, ready to be mended.
        EXPECT_EQ(page.address(), c.typed);
        page.text("x");
        EXPECT_EQ(page.refused(), Refusal::none) << "an edit clears the refusal";
    }
}

TEST(OnlinePage, AGameFoundOnTheNetworkIsJoinedByChoosingIt) {
    Calls calls;
    OnlinePage page(callbacksInto(calls));
    // No recent entries are set, so the rows are host, field, kitchen, attic. Five Downs reach
    // attic and stop there.
    page.setGames({{"kitchen", {"192.168.1.7", 41414}}, {"attic", {"192.168.1.9", 5000}}});
    for (int i = 0; i < 5; ++i) // past the last game: it stays there
        page.key(press(vk::down));
    EXPECT_EQ(page.selected(), OnlinePage::Row::game);
    EXPECT_FALSE(calls.takingText) << "a game chosen takes no text";
    page.key(press(vk::enter));
    ASSERT_TRUE(calls.joined);
    EXPECT_EQ(*calls.joined, (net::Endpoint{"192.168.1.9", 5000}));
    // A found game is remembered as its name with the address and port in brackets.
    EXPECT_EQ(calls.remembered, "attic (192.168.1.9:5000)");
    // The list changes order: the same game stays chosen.
    page.setGames({{"attic", {"192.168.1.9", 5000}}, {"kitchen", {"192.168.1.7", 41414}}});
    calls.joined.reset();
    page.key(press(vk::enter));
    EXPECT_EQ(calls.joined, (net::Endpoint{"192.168.1.9", 5000}));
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
        // One Down reaches the field, two the first game found, three the second.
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
        // On the rows that are not the field, the typed text is empty.
        page.text(c.typed);
        // The key is sent as a physical key only, with screen key 0. On the field W is a letter
        // being typed, so it watches nothing.
        page.key(press(0, c.key));
        EXPECT_EQ(calls.watched, c.watched) << c.what;
        EXPECT_FALSE(calls.joined) << c.what;
        EXPECT_FALSE(calls.hosted) << c.what;
        EXPECT_EQ(page.refused(), c.refusal) << c.what;
        // Watching from the field leaves it, as joining does.
        if (c.watched && c.downs == 1) {
            EXPECT_FALSE(calls.takingText) << c.what << ": the field is left";
        }
    }
    // A game joined lately is watched with W too, and watching it remembers nothing.
    Calls calls;
    OnlinePage page(callbacksInto(calls));
    page.setRecent({"10.0.0.8:5000"});
    // With no games found, two Downs go host, field, then the first recent entry.
    page.key(press(vk::down));
    page.key(press(vk::down));
    ASSERT_EQ(page.selected(), OnlinePage::Row::recent);
    page.key(press(0, SDL_SCANCODE_W));
    EXPECT_EQ(calls.watched, (net::Endpoint{"10.0.0.8", 5000}));
    EXPECT_FALSE(calls.joined);
    EXPECT_FALSE(calls.remembered);
    // Watching neither remembers the entry nor changes the recent list.
    EXPECT_EQ(page.recent(), std::vector<std::string>{"10.0.0.8:5000"});
}

TEST(OnlinePage, RecentGamesAreChosenLikeTheOtherRowsAndForgottenWithDeleteOrLeft) {
    Calls calls;
    OnlinePage page(callbacksInto(calls));
    // Only entries that lead somewhere, at most five.
    page.setRecent({"kitchen (192.168.1.7:5000)", "30AG-085Q", "30AG-085P", "10.0.0.1", "10.0.0.2",
                    "10.0.0.3", "10.0.0.4"});
    ASSERT_EQ(page.recent(), (std::vector<std::string>{"kitchen (192.168.1.7:5000)", "30AG-085P",
                                                       "10.0.0.1", "10.0.0.2", "10.0.0.3"}));
    page.setGames({{"attic", {"192.168.1.9", 41414}}});
    // host, the field, the game, then the recent ones.
    for (int i = 0; i < 3; ++i)
        page.key(press(vk::down));
    // Three Downs pass host, the field and attic, and land on the first recent entry.
    EXPECT_EQ(page.selected(), OnlinePage::Row::recent);
    EXPECT_FALSE(calls.takingText);
    page.key(press(vk::enter));
    EXPECT_EQ(calls.joined, (net::Endpoint{"192.168.1.7", 5000}));
    EXPECT_EQ(calls.remembered, "kitchen (192.168.1.7:5000)");

    // The games on the network come and go: the same recent game stays chosen.
    page.setGames({});
    // The games vanish and then come back as two, which moves the recent rows down one. The choice
    // stays on the kitchen entry.
    page.setGames({{"attic", {"192.168.1.9", 41414}}, {"den", {"192.168.1.3", 41414}}});
    page.key(press(vk::down)); // the code
    calls.joined.reset();
    page.key(press(vk::enter));
    EXPECT_EQ(calls.joined, (net::Endpoint{"192.168.1.5", 41414}));
    EXPECT_EQ(calls.remembered, "30AG-085P");

    // Forgotten: Delete or a pad's left; the next one takes the row, the last one's the row
    // above; a held key forgets one only.
    struct Forget {
        KeyInput key;
        std::vector<std::string> left;
    };
    KeyInput held = press(0, SDL_SCANCODE_DELETE);
    held.repeat = true;
    const Forget forgets[] = {
        {press(0, SDL_SCANCODE_DELETE),
         {"kitchen (192.168.1.7:5000)", "10.0.0.1", "10.0.0.2", "10.0.0.3"}},
        {held, {"kitchen (192.168.1.7:5000)", "10.0.0.1", "10.0.0.2", "10.0.0.3"}},
        {press(vk::left), {"kitchen (192.168.1.7:5000)", "10.0.0.2", "10.0.0.3"}},
    };
    for (const Forget& f : forgets) {
        page.key(f.key);
        EXPECT_EQ(page.recent(), f.left);
        if (!f.key.repeat) {
            EXPECT_EQ(calls.recentLeft, f.left);
        }
    }
    page.key(press(vk::down));
    page.key(press(vk::down)); // past the last: it stays
    page.key(press(0, SDL_SCANCODE_DELETE));
    EXPECT_EQ(page.recent(), (std::vector<std::string>{"kitchen (192.168.1.7:5000)", "10.0.0.2"}));
    calls.joined.reset();
    page.key(press(vk::enter));
    // An entry with no port is joined on 41414.
    EXPECT_EQ(calls.joined, (net::Endpoint{"10.0.0.2", 41414}));

    // Delete and left elsewhere forget nothing.
    calls.recentLeft.reset();
    page.key(press(vk::up));
    page.key(press(vk::up)); // a game on the network
    EXPECT_EQ(page.selected(), OnlinePage::Row::game);
    page.key(press(0, SDL_SCANCODE_DELETE));
    page.key(press(vk::left));
    EXPECT_FALSE(calls.recentLeft);
    EXPECT_EQ(page.recent().size(), 2u);
    // All forgotten while one is chosen: the choice goes up to the games.
    page.key(press(vk::down));
    ASSERT_EQ(page.selected(), OnlinePage::Row::recent);
    // All recent entries go while one is chosen, so the choice moves to the last game row.
    page.setRecent({});
    EXPECT_EQ(page.selected(), OnlinePage::Row::game);
}

TEST(OnlinePage, EscapeGoesBackAndTheFieldIsBounded) {
    Calls calls;
    // The initial text of 1000 characters is cut to maxAddress, and typing more adds nothing.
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
        // Port 0 makes the join refused, and the drawing must then differ from before.
        page.text("nowhere:0");
        Picture before(304, 364), after(304, 364);
        page.draw(before, art);
        page.key(press(vk::enter));
        page.draw(after, art);
        EXPECT_FALSE(before == after) << "the refusal shows";
        // A round trip measured shows beside its game, and goes with it.
        Picture measured(304, 364), stale(304, 364);
        // A round trip of 12 ms is drawn beside kitchen. The same game without a round trip draws
        // exactly as before it had one.
        page.setGames({{"kitchen", {"192.168.1.7", 41414}, std::chrono::milliseconds{12}}});
        page.draw(measured, art);
        page.setGames({{"kitchen", {"192.168.1.7", 41414}}});
        page.draw(stale, art);
        EXPECT_FALSE(measured == after);
        EXPECT_TRUE(stale == after);
        // The recent games below, chosen with their own keys.
        Picture recent(304, 364), chosen(304, 364);
        // The recent entries add rows below the games. Choosing one of them changes the drawing
        // again.
        page.setRecent({"30AG-085P", "kitchen (192.168.1.7:41414)"});
        page.draw(recent, art);
        for (int i = 0; i < 3; ++i)
            page.key(press(vk::down));
        ASSERT_EQ(page.selected(), OnlinePage::Row::recent);
        page.draw(chosen, art);
        EXPECT_FALSE(recent == after);
        EXPECT_FALSE(chosen == recent);
        // The refusal wraps; the rest must fit a line.
        for (const Word word :
             {Word::onlinePageTitle, Word::onlinePageHost, Word::onlinePageHostHint,
              Word::onlinePageJoin, Word::onlinePageJoinHint, Word::onlinePageKeys,
              Word::onlinePageGames, Word::onlinePageNoGames, Word::onlinePageWatchKeys,
              Word::onlinePageRecent, Word::onlinePageRecentKeys, Word::onlinePageRoundTrip})
            EXPECT_LE(font.width(wordsFor(language)(word, {"41414"})), 304 - 2 * 16)
                << wordsFor(language)(word);
    }
}

} // namespace
} // namespace quorvane::app
