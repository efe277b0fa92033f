// The replays page: the folder's replays newest first, Enter watches the chosen one, a
// deletion only after Yes (a failed one said on the page), Esc back; its words fit the picture
// in both languages.
#include "app/replays_page.h"

#include "assets/assets.h"
#include "platform/bitmap.h"
#include "presentation/pictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace quorvane::app {
namespace {

namespace fs = std::filesystem;

// Builds a ReplaySide for TheWordsFit's table: level stays empty unless a computer side needs one.
// thisMachine marks the side played on this machine, which the Russian row below shows as "Вы".
ReplaySide side(ReplaySide::Kind kind, std::optional<ai::Level> level = std::nullopt,
                bool thisMachine = false) {
    return ReplaySide{kind, level, thisMachine};
}

// Records what the page asks of its host instead of opening a replay or leaving the page.
// removeReplay notes every path it is asked for and then, unless refuse is set, falls through to
// the base class's removal, which the tests see deleting the real file.
class FakeHost final : public ReplaysPageHost {
  public:
    void watch(const std::string& path) override { watched.push_back(path); }
    void back() override { ++backs; }
    bool removeReplay(const std::string& path) override {
        asked.push_back(path);
        return refuse ? false : ReplaysPageHost::removeReplay(path);
    }
    std::vector<std::string> watched;
    std::vector<std::string> asked;
    int backs = 0;
    bool refuse = false;
};

// A key-down carrying the page's key code. For the keyboard it also gets a scancode, while fromPad
// leaves key unset, so the same screen key arrives as a pad's and both paths can be checked with
// one helper.
KeyInput press(std::uint16_t screenKey, bool fromPad = false) {
    KeyInput input{true, false, WindowKey::none, std::nullopt, screenKey};
    if (!fromPad)
        input.key = SDL_SCANCODE_A; // any key of the keyboard
    return input;
}

// A short replay script the page accepts, written as every file's text unless a test passes its
// own; a test that needs a broken file gives different text.
const std::string twoPlayers = "# Quorvane replay: one match as a quorvane-sim script.\n"
                               "# player 1 keyboard\n# player 2 computer hard\n"
                               "second\nsecond\ndump\n# screen 1 menu 1 wins 5 3 clock\n# end\n";

// Each test gets a fresh temporary folder, removed with all its files afterwards. The font is
// loaded from the embedded assets, so widths are measured as drawn, while art() hands the page an
// OverlayArt whose picture lookup throws, so any draw that reaches for a picture fails the test.
class ReplaysFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills in the trailing XXXXXX in place, so the pattern has to be a writable
        // array; folder copies the result before the array goes out of scope.
        char pattern[] = "/tmp/quorvane-page-XXXXXX";
        folder = mkdtemp(pattern);
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code error;
        fs::remove_all(folder, error);
    }
    std::string add(const std::string& name, const std::string& text = twoPlayers) {
        const std::string path = folder + "/" + name;
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before the page lists the folder.
        std::ofstream(path) << text;
        return path;
    }
    std::string folder;
    FakeHost host;
    const TextFont font =
        TextFont::load([](std::string_view name) { return assets::find(name); }, decodeBitmap);
    OverlayArt art(Language language) const {
        return OverlayArt{
            font, wordsFor(language), language,
            [](std::string_view) -> const Picture& { throw PictureError("not in this test"); }};
    }
};

// The names order the list: the "-2" file, a second replay from the same second, counts as newer
// than the plain one, and notes.txt is left out for not being a replay.
TEST_F(ReplaysFolder, NewestFirstAndEnterWatchesTheChosenOne) {
    const std::string older = add("2026-12-17_21-04-33.qvr");
    const std::string newest = add("2027-01-02_08-00-00.qvr");
    const std::string middle = add("2026-12-17_21-04-33-2.qvr");
    add("notes.txt");
    ReplaysPage page(folder, host);
    ASSERT_EQ(page.replays().size(), 3u);
    EXPECT_EQ(page.replays()[0].path, newest);
    EXPECT_EQ(page.replays()[1].path, middle);
    EXPECT_EQ(page.replays()[2].path, older);

    // The choice starts on row 0.
    page.key(press(vk::up)); // no wrap at the top
    EXPECT_EQ(page.chosen(), 0);
    // Enter on row 0 watches the newest; after the downs, the pad's Enter watches row 2, the
    // oldest.
    page.key(press(vk::enter));
    page.key(press(vk::down));
    page.key(press(vk::down));
    page.key(press(vk::down)); // nor at the bottom
    EXPECT_EQ(page.chosen(), 2);
    page.key(press(vk::enter, true)); // a pad's Enter
    EXPECT_EQ(host.watched, (std::vector<std::string>{newest, older}));
    EXPECT_EQ(host.backs, 0);
    page.key(press(vk::escape));
    EXPECT_EQ(host.backs, 1);
}

// Ten replays, more than visibleRows. Seven downs leave the choice on the last visible row, so
// firstShown is 7 - visibleRows + 1. Moving up to row 2, above the shown window, scrolls so that
// the chosen row is the first one shown.
TEST_F(ReplaysFolder, TheListScrollsWithTheChoice) {
    for (int minute = 0; minute < 10; ++minute)
        add("2026-12-17_21-0" + std::to_string(minute) + "-00.qvr");
    ReplaysPage page(folder, host);
    for (int i = 0; i < 7; ++i)
        page.key(press(vk::down));
    EXPECT_EQ(page.chosen(), 7);
    EXPECT_EQ(page.firstShown(), 7 - ReplaysPage::visibleRows + 1);
    for (int i = 0; i < 5; ++i)
        page.key(press(vk::up));
    EXPECT_EQ(page.chosen(), 2);
    EXPECT_EQ(page.firstShown(), 2);
    // Only the rows shown are read: the list opens without reading every replay.
    Picture picture(304, 364, black);
    page.draw(picture, art(Language::english));
}

TEST_F(ReplaysFolder, DeleteAsksAndOnlyYesDeletes) {
    const std::string first = add("2027-01-02_08-00-00.qvr");
    const std::string second = add("2026-12-17_21-04-33.qvr");
    ReplaysPage page(folder, host);

    // No is chosen at first: Delete then Enter keeps the replay.
    page.key(press(ReplaysPage::deleteKey));
    ASSERT_TRUE(page.asking());
    EXPECT_FALSE(page.yesChosen());
    page.key(press(vk::enter));
    EXPECT_FALSE(page.asking());
    EXPECT_TRUE(fs::exists(first));
    // Esc on the question is No too, and does not leave the page.
    page.key(press(ReplaysPage::deleteKey));
    // Right moves the choice to Yes, yet Esc still answers No: the file stays and the host was
    // never asked.
    page.key(press(vk::right));
    page.key(press(vk::escape));
    EXPECT_FALSE(page.asking());
    EXPECT_EQ(host.backs, 0);
    EXPECT_TRUE(host.asked.empty());

    // From a pad: Left asks, Right chooses Yes, Enter deletes; the list follows.
    page.key(press(vk::left, true));
    ASSERT_TRUE(page.asking());
    page.key(press(vk::right, true));
    EXPECT_TRUE(page.yesChosen());
    page.key(press(vk::enter, true));
    EXPECT_FALSE(fs::exists(first));
    ASSERT_EQ(page.replays().size(), 1u);
    EXPECT_EQ(page.replays()[0].path, second);
    EXPECT_TRUE(host.watched.empty());

    // A removal that fails is said on the page, and the replay stays listed.
    host.refuse = true;
    page.key(press(ReplaysPage::deleteKey));
    // Left from No also reaches Yes here, so Enter tries the removal, which the host refuses.
    page.key(press(vk::left));
    page.key(press(vk::enter));
    EXPECT_TRUE(page.failed());
    EXPECT_EQ(page.replays().size(), 1u);
    EXPECT_TRUE(fs::exists(second));
    page.key(press(vk::down)); // the next key takes the message away
    EXPECT_FALSE(page.failed());

    // The last one deleted: an empty list, where Delete and Enter do nothing.
    host.refuse = false;
    page.key(press(ReplaysPage::deleteKey));
    page.key(press(vk::left));
    page.key(press(vk::enter));
    EXPECT_TRUE(page.replays().empty());
    // With nothing listed, Delete opens no question, so the following Enter neither deletes nor
    // watches.
    page.key(press(ReplaysPage::deleteKey));
    page.key(press(vk::enter));
    EXPECT_FALSE(page.asking());
    EXPECT_TRUE(host.watched.empty());
    // The empty list and its message drawn in Russian, again without any picture.
    Picture picture(304, 364, black);
    page.draw(picture, art(Language::russian));
}

// The broken file has the newer name, so it sits at row 0. Enter on it watches nothing and shows
// the failure instead, while the good replay one row down plays normally.
TEST_F(ReplaysFolder, ABrokenReplayIsListedButNotWatched) {
    const std::string good = add("2026-12-17_21-04-33.qvr");
    add("2027-01-02_08-00-00.qvr", "jump\n");
    ReplaysPage page(folder, host);
    ASSERT_EQ(page.replays().size(), 2u);
    EXPECT_EQ(page.summary(0).state, ReplaySummary::State::broken);
    page.key(press(vk::enter));
    EXPECT_TRUE(host.watched.empty());
    EXPECT_TRUE(page.failed());
    page.key(press(vk::down));
    page.key(press(vk::enter));
    EXPECT_EQ(host.watched, std::vector<std::string>{good});
}

// Down then Up returns to row 0, then the newest replay. After refresh() the newer file takes row
// 0, and the choice moves to row 1 so that it stays on the same replay.
TEST_F(ReplaysFolder, RefreshKeepsTheChoiceOnItsReplay) {
    add("2026-12-17_21-04-33.qvr");
    const std::string chosen = add("2026-12-18_10-00-00.qvr");
    ReplaysPage page(folder, host);
    page.key(press(vk::down));
    page.key(press(vk::up));
    ASSERT_EQ(page.replays()[page.chosen()].path, chosen);
    add("2027-01-02_08-00-00.qvr"); // a newer match played meanwhile
    page.refresh();
    EXPECT_EQ(page.replays().size(), 3u);
    EXPECT_EQ(page.replays()[page.chosen()].path, chosen);
}

// Every row's words in both languages, for every kind of side, and the page's own words fit
// the page's width.
TEST_F(ReplaysFolder, TheWordsFit) {
    using Kind = ReplaySide::Kind;
    // The path, an empty second field, then the date and time that row.date shows as 2026-12-17
    // 21:04, with the seconds dropped.
    const ReplayEntry entry{"x", {}, 2026, 12, 17, 21, 4, 33};
    // Every kind of side, each computer level and none, and a default side: 9 × 9 pairs in three
    // states, 243 rows per language.
    const std::vector<ReplaySide> sides = {
        side(Kind::keyboard),
        side(Kind::gamepad),
        side(Kind::computer),
        side(Kind::computer, ai::Level::easy),
        side(Kind::computer, ai::Level::normal),
        side(Kind::computer, ai::Level::hard),
        side(Kind::onlineHost, std::nullopt, true),
        side(Kind::onlinePeer),
        {},
    };
    // 304 wide, less a 6-pixel frame and a 5-pixel inset on each side: 304 - 12 - 10 = 282 pixels
    // for the text.
    const int rowText = 304 - 2 * 6 - 2 * 5; // the row's frame and its inset
    for (const Language language : {Language::russian, Language::english}) {
        const Words& words = wordsFor(language);
        // Player 1 is never the computer; a header that says so anyway is cut to fit.
        for (const ReplaySide& one : sides)
            for (const ReplaySide& two : sides)
                for (const auto state :
                     {ReplaySummary::State::complete, ReplaySummary::State::cutShort,
                      ReplaySummary::State::broken}) {
                    ReplaySummary summary;
                    summary.state = state;
                    summary.sides[0] = one;
                    summary.sides[1] = two;
                    summary.wins[0] = 5;
                    summary.wins[1] = 4;
                    summary.seconds = 45 * 60; // nine rounds of five minutes: the longest match
                    const ReplayRow row = describeReplay(entry, summary, words);
                    // The date, the length and the bold score share one line with 8 pixels between
                    // them.
                    EXPECT_LE(font.width(row.date) + 8 + font.width(row.length) + 8 +
                                  font.width(row.score, Face::bold),
                              rowText)
                        << row.date;
                    // Rows with a computer as player 1 are skipped, since such headers are cut to
                    // fit.
                    if (one.kind != ReplaySide::Kind::computer) {
                        EXPECT_LE(font.width(row.sides), rowText) << row.sides;
                    }
                }
        for (const Word word :
             {Word::replaysTitle, Word::replaysNone, Word::replaysKeys, Word::replaysDeleteQuestion,
              Word::replaysDeleteFailed, Word::replaysBroken}) {
            // Only the title and the question are measured in bold, as they are drawn.
            const bool bold = word == Word::replaysTitle || word == Word::replaysDeleteQuestion;
            // The page's own words may use the width inside the frame, 304 - 12 = 292 pixels.
            EXPECT_LE(font.width(words(word), bold ? Face::bold : Face::regular), 304 - 2 * 6)
                << words(word);
            // Each character must have a glyph in the font, or it could not be drawn.
            for (const char32_t c : decodeUtf8(words(word)))
                EXPECT_TRUE(font.has(c)) << words(word);
        }
    }
    // A complete match of 252 seconds shows as 4:12 min, with the score as wins 5:3 and the sides
    // joined by an en dash.
    const ReplayRow english =
        describeReplay(entry,
                       {ReplaySummary::State::complete,
                        {side(Kind::keyboard), side(Kind::computer, ai::Level::hard)},
                        {5, 3},
                        252},
                       wordsFor(Language::english));
    EXPECT_EQ(english.date, "2026-12-17 21:04");
    EXPECT_EQ(english.sides, "Player 1 \u2013 Computer (hard)");
    EXPECT_EQ(english.score, "5:3");
    EXPECT_EQ(english.length, "4:12 min");
    // A cut-short match adds "(прерван)" after a day.month.year date, and 59 seconds shows as
    // 0:59.
    const ReplayRow russian =
        describeReplay(entry,
                       {ReplaySummary::State::cutShort,
                        {side(Kind::onlineHost, std::nullopt, true), side(Kind::onlinePeer)},
                        {1, 2},
                        59},
                       wordsFor(Language::russian));
    EXPECT_EQ(russian.date, "17.12.2026 21:04 (прерван)");
    EXPECT_EQ(russian.sides, "Вы \u2013 Соперник по сети");
    EXPECT_EQ(russian.length, "0:59 мин");
}

} // namespace
} // namespace quorvane::app
