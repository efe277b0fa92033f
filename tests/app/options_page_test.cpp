// The options screen: rebinding a key (taken, refused with its reason, given up), values kept
// within their bounds, the language switched at once, and every change saved so that the
// settings file reads back as the page left the settings.
#include "app/options_page.h"

#include "app/notices.h"
#include "assets/assets.h"
#include "platform/bitmap.h"
#include "platform/keymap.h"
#include "presentation/painter.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace quorvane::app {
namespace {

namespace fs = std::filesystem;
using Row = OptionsPage::Row;
using Names = decltype(settings::Settings::keys);

// Records each call the page makes to the program, so tests can count changes and check their
// values. The answers it gives back (connected pads, window scale, largest scale) are plain fields
// that a test may set before the page is built.
class FakeEffects : public OptionsEffects {
  public:
    void back() override { ++backs; }
    void setLanguage(Language l) override { languages.push_back(l); }
    void setComputerLevel(settings::ComputerLevel l) override { levels.push_back(l); }
    void keysChanged(const Names& names) override { keys.push_back(names); }
    std::vector<std::string> connectedPads() const override { return pads; }
    void padsChanged(const std::array<std::string, 2>& p) override { padChoices.push_back(p); }
    void setVolume(int v, bool m) override { volumes.emplace_back(v, m); }
    int windowScale() const override { return scale; }
    int largestScale() const override { return largest; }
    // Keeps the new scale so that a later `windowScale()` reports it, and counts calls so presses
    // at a bound can be shown to tell nothing.
    void setScale(int s) override {
        scale = s;
        ++scaleCalls;
    }
    void setFullscreen(bool on) override { fullscreens.push_back(on); }
    void setFit(settings::WindowFit f) override { fits.push_back(f); }
    void setInputDelay(int d) override { delays.push_back(d); }
    void setUpdateCheck(bool on) override { checks.push_back(on); }
    void setReplaysKept(int k) override { kept.push_back(k); }

    int backs = 0;
    std::vector<Language> languages;
    std::vector<settings::ComputerLevel> levels;
    std::vector<Names> keys;
    std::vector<std::string> pads{"Pad A", "Pad B"};
    std::vector<std::array<std::string, 2>> padChoices;
    std::vector<std::pair<int, bool>> volumes;
    // With 2 now and 3 as the largest, the scale row runs ×1 to ×3: Left, Left gives ×1, ×1, and
    // three Rights give ×2, ×3, ×3.
    int scale = 2;
    int largest = 3;
    int scaleCalls = 0;
    std::vector<bool> fullscreens;
    std::vector<settings::WindowFit> fits;
    std::vector<int> delays;
    std::vector<bool> checks;
    std::vector<int> kept;
};

// A press of a keyboard key, as the window gives it.
KeyInput keyPress(SDL_Scancode key) {
    // Carries both the screen key made from the scancode and the scancode itself. The page takes
    // that as a keyboard press, which can finish a rebinding.
    return KeyInput{true, false, WindowKey::none, std::nullopt, virtualKeyOf(key), key};
}
// A pad's press: a screen key without a physical key.
KeyInput padPress(std::uint16_t screenKey) {
    // Without a scancode the page treats the press as a pad's. The tests show that it can start
    // and cancel a rebinding but never supply the new key.
    return KeyInput{true, false, WindowKey::none, std::nullopt, screenKey, SDL_SCANCODE_UNKNOWN};
}

// A hand-edited file whose comments must survive saving. Player 2's bomb has two keys, which one
// rebind replaces. The pad name needs escaping. Volume 35 and keep 37 lie between steps: Left
// snaps them down to 30% and 20, and two Rights from 35 give 50.
constexpr const char* startText = "# my settings, by hand\n"
                                  "[sound]\n"
                                  "volume = 35 # quiet\n"
                                  "\n"
                                  "[keys.player2] # the arrows\n"
                                  "bomb = [\"Keypad +\", \"=\"]\n"
                                  "\n"
                                  "[pads]\n"
                                  "player2 = \"Old \\\"pad\\\"\"\n"
                                  "\n"
                                  "[replays]\n"
                                  "keep = 37\n";

class OptionsPageTest : public ::testing::Test {
  protected:
    // Each test gets its own temporary directory; `mkdtemp` fills in the X's in place, and there
    // is nowhere to write without it, hence the abort. The file is written, loaded without
    // problems and copied into `settings`. The writer then saves through the same `SettingsFile`,
    // reporting failures to `err`.
    OptionsPageTest() {
        char name[] = "/tmp/quorvane-options-XXXXXX";
        if (!::mkdtemp(name))
            std::abort();
        dir = name;
        path = dir / "settings.toml";
        std::ofstream(path, std::ios::binary) << startText;
        file = std::make_unique<settings::SettingsFile>(path);
        const settings::Loaded loaded = file->load();
        EXPECT_TRUE(loaded.problems.empty());
        settings = loaded.settings;
        writer = std::make_unique<SettingsWriter>(file.get(), err);
    }
    ~OptionsPageTest() override { fs::remove_all(dir); }

    std::string fileText() const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Parses the file's bytes afresh, apart from the page's settings, so a test sees what was
    // really written. The streamed `problems.front()` is only evaluated when the expectation
    // fails, so it is never reached on an empty list.
    settings::Settings reread() const {
        const settings::Loaded loaded = settings::parseSettings(fileText(), "reread");
        EXPECT_TRUE(loaded.problems.empty()) << loaded.problems.front();
        return loaded.settings;
    }

    // Built on first use, so the `language` argument counts only on that first call; later calls
    // get the same page whatever they pass.
    OptionsPage& page(Language language = Language::english) {
        if (!page_)
            page_ = std::make_unique<OptionsPage>(settings, *writer, effects, language);
        return *page_;
    }
    // Chooses the row (the first of its kind; `offset` rows further), by Up and Down alone.
    void choose(Row kind, int offset = 0) {
        OptionsPage& p = page();
        for (int i = 0; i < p.rowCount(); ++i)
            p.key(keyPress(SDL_SCANCODE_UP));
        int row = 0;
        while (p.rowKind(row) != kind)
            ++row;
        for (int i = 0; i < row + offset; ++i)
            p.key(keyPress(SDL_SCANCODE_DOWN));
        ASSERT_EQ(p.selected(), row + offset);
    }
    // Key rows run player by player, each player's controls in `Control` order.
    void chooseKey(int player, Control control) {
        choose(Row::key, (player - 1) * controlCount + static_cast<int>(control));
    }
    void press(SDL_Scancode key, int times = 1) {
        for (int i = 0; i < times; ++i)
            page().key(keyPress(key));
    }

    // Members are destroyed in reverse order. The page goes first while the settings, writer and
    // effects it was given still exist, and the writer goes before the file it holds a pointer to.
    fs::path dir;
    fs::path path;
    std::ostringstream err;
    std::unique_ptr<settings::SettingsFile> file;
    settings::Settings settings;
    std::unique_ptr<SettingsWriter> writer;
    FakeEffects effects;
    std::unique_ptr<OptionsPage> page_;
};

TEST_F(OptionsPageTest, ANewKeyIsTakenAtOnceSavedAndUsed) {
    chooseKey(1, Control::up);
    // Player 1 has no keys in the starting file, so this is the built-in default.
    EXPECT_EQ(page().value(page().selected()), "T");
    press(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(page().rebinding());
    EXPECT_EQ(page().promptLines().front(), "Press a new key for player 1: up");
    press(SDL_SCANCODE_Y);
    EXPECT_FALSE(page().rebinding());
    EXPECT_EQ(page().value(page().selected()), "Y");
    ASSERT_EQ(effects.keys.size(), 1u);
    // The names the program binds put Y on player 1's up and free T.
    KeyBindingTable bound;
    EXPECT_TRUE(bound.apply(effects.keys.back()).empty());
    EXPECT_EQ(bound.controlOf(SDL_SCANCODE_Y), (PlayerControl{1, Control::up}));
    EXPECT_EQ(bound.controlOf(SDL_SCANCODE_T), std::nullopt);
    EXPECT_EQ(reread().keys[0][0], std::vector<std::string>{"Y"});

    // T is free now: player 2's bomb may have it, in place of both its keys.
    chooseKey(2, Control::bomb);
    press(SDL_SCANCODE_RETURN);
    press(SDL_SCANCODE_T);
    EXPECT_EQ(page().value(page().selected()), "T");
    EXPECT_EQ(reread().keys[1][4], std::vector<std::string>{"T"});
    // The section header keeps its comment, and the two-key list becomes a single entry.
    EXPECT_NE(fileText().find("[keys.player2] # the arrows\nbomb = [\"T\"]\n"), std::string::npos)
        << fileText();
    EXPECT_TRUE(err.str().empty()) << err.str();
}

TEST_F(OptionsPageTest, ARefusedKeyIsSaidWithItsReasonAndChangesNothing) {
    const std::string before = fileText();
    // A key SDL gives no name of its own.
    SDL_Scancode unnamed = SDL_SCANCODE_UNKNOWN;
    // Finds the first scancode that SDL names with an empty string and that is not reserved for
    // player 1. If none exists, the unnamed case cannot be built and the ASSERT stops the test.
    for (int code = 1; code < SDL_NUM_SCANCODES && unnamed == SDL_SCANCODE_UNKNOWN; ++code) {
        const auto key = static_cast<SDL_Scancode>(code);
        if (!KeyBindingTable::reserved(key, 1) && !*SDL_GetScancodeName(key))
            unnamed = key;
    }
    ASSERT_NE(unnamed, SDL_SCANCODE_UNKNOWN);
    const struct {
        int player;
        Control control;
        SDL_Scancode key;
        const char* said;
    } cases[] = {
        {1, Control::bomb, SDL_SCANCODE_RETURN, "Return chooses on the menus"},
        {2, Control::up, SDL_SCANCODE_KP_ENTER, "Keypad Enter chooses on the menus"},
        {1, Control::left, SDL_SCANCODE_F10, "F10 ends a paused battle"},
        {2, Control::left, SDL_SCANCODE_F11, "F11 switches fullscreen"},
        {2, Control::down, SDL_SCANCODE_M, "M switches the sound off and on"},
        {1, Control::up, SDL_SCANCODE_UP, "Up chooses on the menu: player 1 cannot have it"},
        {1, Control::up, SDL_SCANCODE_G, "G is already player 1's down"},
        {1, Control::right, SDL_SCANCODE_LEFT, "Left is already player 2's left"},
        {2, Control::up, SDL_SCANCODE_EQUALS, "= is already player 2's bomb"},
        {2, Control::up, unnamed, "This key has no name the settings can keep"},
    };
    // For each case, the refused key leaves the page waiting. The prompt has three lines with the
    // reason in the middle one, and a pad Enter still cannot finish. Escape then cancels, leaving
    // the shown value unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        chooseKey(c.player, c.control);
        const std::string was = page().value(page().selected());
        press(SDL_SCANCODE_RETURN);
        press(c.key);
        ASSERT_TRUE(page().rebinding());
        const std::vector<std::string> lines = page().promptLines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1], c.said);
        // A pad's press while waiting changes nothing either.
        page().key(padPress(vk::enter));
        EXPECT_TRUE(page().rebinding());
        EXPECT_EQ(page().value(page().selected()), was);
        press(SDL_SCANCODE_ESCAPE);
        EXPECT_FALSE(page().rebinding());
        EXPECT_EQ(page().value(page().selected()), was);
    }
    // Escape while waiting only cancels: no keys were told, the page was never left and the file
    // is byte for byte as loaded.
    EXPECT_TRUE(effects.keys.empty());
    EXPECT_EQ(effects.backs, 0);
    EXPECT_EQ(fileText(), before);

    // The reason is drawn on the page: the picture differs from the prompt without it.
    const TextFont font =
        TextFont::load([](std::string_view n) { return assets::find(n); }, decodeBitmap);
    const OverlayArt art{font, wordsFor(Language::english), Language::english, {}};
    chooseKey(1, Control::up);
    press(SDL_SCANCODE_RETURN);
    // The same prompt is drawn before and after the refused G; only the added reason can make the
    // pictures differ.
    Picture asking(Painter::imageWidth, Painter::imageHeight);
    page().draw(asking, art);
    press(SDL_SCANCODE_G);
    Picture refused(Painter::imageWidth, Painter::imageHeight);
    page().draw(refused, art);
    EXPECT_NE(asking, refused);
}

TEST_F(OptionsPageTest, EscGivesUpTheNewKeyThenLeavesThePage) {
    // Both the keyboard's Esc and a pad's Esc give up the waiting key without leaving the page.
    for (const KeyInput& esc : {keyPress(SDL_SCANCODE_ESCAPE), padPress(vk::escape)}) {
        chooseKey(2, Control::right);
        press(SDL_SCANCODE_RETURN);
        ASSERT_TRUE(page().rebinding());
        page().key(esc);
        EXPECT_FALSE(page().rebinding());
        EXPECT_EQ(page().value(page().selected()), "Right");
        EXPECT_EQ(effects.backs, 0);
    }
    // A pad alone starts the rebinding too, and cannot finish it.
    page().key(padPress(vk::enter));
    EXPECT_TRUE(page().rebinding());
    page().key(padPress(vk::escape));
    EXPECT_TRUE(effects.keys.empty());
    page().key(padPress(vk::escape));
    EXPECT_EQ(effects.backs, 1);
}

// Each case walks Left and then Right, and no press past an end wraps around. Replays keep starts
// at 37, so Left goes 20, 10, 5, none, and Right goes 5 up to 1000, for 4 + 8 = 12 changes. The
// player 2 pad "Old \"pad\"" is not connected, so once left it cannot be chosen again.
TEST_F(OptionsPageTest, ValuesStopAtTheirBounds) {
    OptionsPage& p = page();
    struct Case {
        Row row;
        int offset;
        std::vector<std::string> leftwards;  // the values shown after each Left
        std::vector<std::string> rightwards; // then after each Right
    };
    const Case cases[] = {
        {Row::computerLevel, 0, {"easy", "easy"}, {"normal", "hard", "hard"}},
        // Player 2's pad, fixed to one not connected: once left, it is no longer offered.
        {Row::pad,
         1,
         {"Pad B", "Pad A", "in order of connection", "in order of connection"},
         {"Pad A", "Pad B", "Pad B"}},
        {Row::volume, 0, {"30%", "20%", "10%", "0%", "0%"}, {"10%"}},
        {Row::sound, 0, {"off", "off"}, {"on", "on"}},
        {Row::scale, 0, {"\u00D71", "\u00D71"}, {"\u00D72", "\u00D73", "\u00D73"}},
        {Row::fullscreen, 0, {"off"}, {"on", "on"}},
        {Row::fit, 0, {"fill the screen"}, {"whole scale", "whole scale"}},
        // "auto" (the default) stands before 0 ms.
        {Row::inputDelay, 0, {"auto"}, {"0 ms", "35 ms"}},
        {Row::updateCheck, 0, {"off", "off"}, {"on", "on"}},
        {Row::replaysKept,
         0,
         {"20", "10", "5", "none, not recorded", "none, not recorded"},
         {"5", "10", "20", "50", "100", "200", "500", "1000", "1000"}},
        {Row::language, 0, {}, {"English"}},
    };
    for (const Case& c : cases) {
        choose(c.row, c.offset);
        const int row = p.selected();
        for (const std::string& v : c.leftwards) {
            press(SDL_SCANCODE_LEFT);
            EXPECT_EQ(p.value(row), v) << p.label(row);
        }
        for (const std::string& v : c.rightwards) {
            press(SDL_SCANCODE_RIGHT);
            EXPECT_EQ(p.value(row), v) << p.label(row);
        }
    }
    // Each change was told once; a press at a bound told nothing.
    EXPECT_EQ(effects.levels.size(), 3u);
    // Pads: three Lefts change before the bound and two Rights after it. Player 1's entry stays
    // empty, as it was loaded.
    EXPECT_EQ(effects.padChoices.size(), 5u);
    EXPECT_EQ(effects.padChoices.back(), (std::array<std::string, 2>{"", "Pad B"}));
    EXPECT_EQ(effects.volumes.size(), 7u); // four down, one up; the mute off and on
    EXPECT_EQ(effects.volumes.back(), std::make_pair(10, false));
    EXPECT_EQ(effects.scaleCalls, 3);
    EXPECT_EQ(effects.fullscreens, std::vector<bool>{true});
    EXPECT_EQ(effects.fits, std::vector<settings::WindowFit>{settings::WindowFit::whole});
    EXPECT_EQ(effects.delays, (std::vector<int>{0, 1}));
    EXPECT_EQ(effects.checks, (std::vector<bool>{false, true}));
    EXPECT_EQ(effects.kept.size(), 12u);
    EXPECT_TRUE(effects.languages.empty());
    // The page writes into the `Settings` object it was given, and the file matches it.
    EXPECT_EQ(settings.inputDelay, 1);
    EXPECT_EQ(settings.replaysKeep, 1000);
    EXPECT_EQ(reread().inputDelay, 1);
    // Back through 0 ms to "auto", which is written as such.
    choose(Row::inputDelay);
    press(SDL_SCANCODE_LEFT);
    press(SDL_SCANCODE_LEFT);
    EXPECT_EQ(p.value(p.selected()), "auto");
    EXPECT_EQ(effects.delays, (std::vector<int>{0, 1, 0, settings::autoInputDelay}));
    EXPECT_EQ(reread().inputDelay, settings::autoInputDelay);
    EXPECT_NE(fileText().find("input_delay = \"auto\""), std::string::npos) << fileText();

    // Enter switches an on/off row.
    choose(Row::fullscreen);
    // Fullscreen is on after the Right presses above, so Enter turns it off.
    press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(effects.fullscreens, (std::vector<bool>{true, false}));
}

TEST_F(OptionsPageTest, TheListScrollsWithTheChosenRowAndDoesNotWrap) {
    OptionsPage& p = page();
    // Up on row 0 stays there, showing the top does not wrap.
    press(SDL_SCANCODE_UP);
    EXPECT_EQ(p.selected(), 0);
    // Pad Down is pressed `rowCount() + 2` times, more than enough to reach the end. After each
    // press the chosen row must lie in the window of `visibleRows` starting at `firstShown()`.
    for (int i = 1; i < p.rowCount() + 3; ++i) {
        page().key(padPress(vk::down));
        EXPECT_GE(p.selected(), p.firstShown());
        EXPECT_LT(p.selected(), p.firstShown() + OptionsPage::visibleRows);
    }
    EXPECT_EQ(p.selected(), p.rowCount() - 1);
    EXPECT_EQ(p.firstShown(), p.rowCount() - OptionsPage::visibleRows);
    for (int i = 0; i < p.rowCount(); ++i)
        press(SDL_SCANCODE_UP);
    EXPECT_EQ(p.firstShown(), 0);
}

TEST_F(OptionsPageTest, TheLanguageChangesAtOnceAndThePageRedrawsInIt) {
    // Row 0 is the language row. The page starts in Russian while the program's art stays Russian
    // throughout.
    OptionsPage& p = page(Language::russian);
    const TextFont font =
        TextFont::load([](std::string_view n) { return assets::find(n); }, decodeBitmap);
    const auto drawn = [&] {
        Picture picture(Painter::imageWidth, Painter::imageHeight);
        // The program's art is still the old language's: the page draws in its own.
        p.draw(picture, OverlayArt{font, wordsFor(Language::russian), Language::russian, {}});
        return picture;
    };
    EXPECT_EQ(p.label(0), "Язык");
    EXPECT_EQ(p.value(0), "Русский");
    const Picture russian = drawn();
    // One Right switches to English: it is told once, and the labels, values and hint change at
    // once without rebuilding the page.
    press(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(effects.languages, std::vector<Language>{Language::english});
    EXPECT_EQ(p.language(), Language::english);
    EXPECT_EQ(p.label(0), "Language");
    EXPECT_EQ(p.value(0), "English");
    EXPECT_EQ(p.hint(), "\u2190\u2192: change   Esc: back");
    const Picture english = drawn();
    EXPECT_NE(russian, english);
    // Going back to Russian must redraw exactly the first picture; only the last choice, Russian,
    // is saved.
    press(SDL_SCANCODE_LEFT);
    EXPECT_EQ(p.label(1), "Уровень компьютера");
    EXPECT_EQ(drawn(), russian);
    EXPECT_EQ(reread().language, Language::russian);
}

TEST_F(OptionsPageTest, EverySavedValueReadsBackAndTheFilesCommentsStay) {
    // A backslash and quotes in a pad name test the string escaping the file must survive.
    effects.pads = {"Pad \\ \"one\"", "Pad B"};
    choose(Row::language);
    // The page starts in English, so Left chooses Russian. Volume 35 then reaches 50 after two
    // Rights, and scale 2 stops at the largest, 3.
    press(SDL_SCANCODE_LEFT);
    choose(Row::computerLevel);
    press(SDL_SCANCODE_RIGHT);
    chooseKey(1, Control::bomb);
    press(SDL_SCANCODE_RETURN);
    press(SDL_SCANCODE_KP_0);
    choose(Row::pad);
    press(SDL_SCANCODE_RIGHT);
    for (Row row : {Row::volume, Row::scale, Row::fit, Row::inputDelay, Row::replaysKept}) {
        choose(row);
        press(SDL_SCANCODE_RIGHT, 2);
    }
    for (Row row : {Row::sound, Row::fullscreen, Row::updateCheck}) {
        choose(row);
        press(SDL_SCANCODE_RETURN);
    }
    EXPECT_EQ(settings.pads[0], "Pad \\ \"one\"");
    EXPECT_EQ(settings.keys[0][4], std::vector<std::string>{"Keypad 0"});
    EXPECT_EQ(settings.scale, 3);
    EXPECT_TRUE(settings.mute);
    EXPECT_EQ(settings.volume, 50);
    // The whole file reads back as the page left the settings.
    EXPECT_EQ(reread(), settings);
    const std::string text = fileText();
    // The edited volume line keeps its trailing comment, and player 2's untouched bomb line stays
    // exactly as loaded.
    for (const char* kept : {"# my settings, by hand\n", "volume = 50 # quiet\n",
                             "[keys.player2] # the arrows\nbomb = [\"Keypad +\", \"=\"]\n"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n---\n" << text;
    EXPECT_TRUE(err.str().empty()) << err.str();
}

TEST(OptionsPageWords, EveryTextFitsThePictureInBothLanguages) {
    const TextFont font =
        TextFont::load([](std::string_view n) { return assets::find(n); }, decodeBitmap);
    const int width = Painter::imageWidth;
    for (Language language : {Language::russian, Language::english}) {
        settings::Settings s;
        // A pad's own name is cut to fit; the words around it must fit as they are.
        SettingsWriter none(nullptr, std::cerr);
        FakeEffects effects;
        OptionsPage page(s, none, effects, language);
        const Words& words = wordsFor(language);
        EXPECT_LE(font.width(words(Word::optionsTitle), Face::bold), width);
        EXPECT_LE(font.width(words(Word::optionsHintKey)), width - 24);
        EXPECT_LE(font.width(words(Word::optionsHintValue)), width - 24);
        for (int row = 0; row < page.rowCount(); ++row) {
            // The label, the value (the longest of its row), the gap and the margins.
            std::vector<std::string> values{page.value(row)};
            if (page.rowKind(row) == Row::computerLevel)
                values = {words(Word::levelEasy), words(Word::levelNormal), words(Word::levelHard)};
            if (page.rowKind(row) == Row::fit)
                values = {words(Word::fitSharp), words(Word::fitWhole)};
            if (page.rowKind(row) == Row::replaysKept)
                values = {words(Word::optionsReplaysNone)};
            if (page.rowKind(row) == Row::sound)
                values = {words(Word::valueOn), words(Word::valueOff)};
            if (page.rowKind(row) == Row::pad)
                values.push_back(words(Word::padInOrder));
            for (const std::string& v : values)
                EXPECT_LE(font.width(page.label(row)) + 8 + font.width(v, Face::bold), 284 - 12)
                    << page.label(row) << " " << v;
        }
        // Every reason for a refusal fits the prompt's panel in at most two lines, uncut.
        for (Word reason : {Word::keyRefusedPauses, Word::keyRefusedChooses, Word::keyRefusedLeaves,
                            Word::keyRefusedFullscreen, Word::keyRefusedMutes, Word::keyRefusedMenu,
                            Word::keyRefusedUnnamed, Word::rebindCancel}) {
            // Each reason is wrapped to the panel's width. It must take at most two lines, and an
            // ellipsis on the last line would mean the text was cut.
            const std::string text = words(reason, {"Keypad Enter"});
            const std::vector<std::string> lines = noticeLines(font, text, width - 40);
            EXPECT_LE(lines.size(), 2u) << text;
            EXPECT_EQ(lines.back().find("\u2026"), std::string::npos) << text;
        }
        const std::string taken =
            words(Word::keyRefusedTaken, {"Right Ctrl", "2", words(Word::controlRight)});
        EXPECT_EQ(noticeLines(font, taken, width - 40).size(), 1u) << taken;
        const std::string prompt = words(Word::rebindPrompt, {"2", words(Word::controlRight)});
        EXPECT_EQ(noticeLines(font, prompt, width - 40).size(), 1u) << prompt;
    }
}

} // namespace
} // namespace quorvane::app
