// The five screens and the keyboard, driven through the main window's key handlers.
#include "main.h"
#include "random.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane {
namespace {

// Records each call it receives as a string, in order, so tests compare sequences; Plaing and
// composeFrame are not recorded, so they never appear in the expected calls.
class RecordingForm final : public FormOutput {
  public:
    void Plaing(int) override {}
    void switchTimer(TimerId timer, bool on) override {
        // The names must stay in the order of TimerId's values, since the enum is cast to an index
        // into them.
        const char* names[] = {"Timer1", "TimerOgr", "Timer2", "TimerMenu"};
        calls.push_back(std::string(on ? "on " : "off ") + names[static_cast<int>(timer)]);
    }
    void drawHeader() override { calls.emplace_back("drawHeader"); }
    void composeFrame() override {}
    void drawRoundBanner(int band) override { calls.push_back("banner" + std::to_string(band)); }
    void Menuha() override { calls.emplace_back("Menuha"); }
    void drawPauseBand() override { calls.emplace_back("drawPauseBand"); }
    void closeWindow() override { calls.emplace_back("close"); }
    void prepareSounds() override { calls.emplace_back("prepareSounds"); }
    void ProvUpdate() override { calls.emplace_back("ProvUpdate"); }
    std::vector<std::string> calls;
};

// Player one's keys as these tests use them: T up, G down, F left, H right, Q bomb.
constexpr std::uint16_t T = 0x54, G = 0x47, F = 0x46, H = 0x48, Q = 0x51;

// random and out are declared before form, so both are built before the form is given them;
// FormCreate then runs before each test.
class ScreensTest : public ::testing::Test {
  protected:
    ScreensTest() { form.FormCreate(); }
    void press(std::uint16_t key) { form.FormKeyDown(key); }
    void release(std::uint16_t key) { form.FormKeyUp(key); }
    // Enter on the first menu entry starts a match; its calls are cleared so a test sees only what
    // follows.
    void startBattle() {
        press(vk::enter);
        out.calls.clear();
    }
    // Returns the recorded calls and leaves the recorder empty, so each check sees only the calls
    // since the last take.
    std::vector<std::string> take() {
        std::vector<std::string> calls;
        calls.swap(out.calls);
        return calls;
    }

    SystemRandom random{7};
    RecordingForm out;
    TForm1 form{random, out};
    // The form's own state, read and set directly by the tests.
    MatchState& st = form.st;
};

using Calls = std::vector<std::string>;

// The window starts on the menu with entry 1 chosen; two activations call ProvUpdate once; the
// menu timer's first tick switches itself off, draws the menu, then calls prepareSounds.
TEST_F(ScreensTest, StartUpActivatesOnceAndPreparesAfterTheFirstMenu) {
    EXPECT_EQ(st.screen, screenMenu);
    EXPECT_EQ(st.menuItem, 1);
    form.FormActivate();
    form.FormActivate();
    form.TimerMenuTimer();
    EXPECT_EQ(take(), (Calls{"ProvUpdate", "off TimerMenu", "Menuha", "prepareSounds"}));
}

// Up on the first entry and down on the third change nothing and draw nothing; each real move
// draws the menu once. Escape and F10 do nothing on the menu.
TEST_F(ScreensTest, TheMenuSelectionMovesWithoutWrapping) {
    struct Step {
        std::uint16_t key;
        int item;
        bool redrawn;
    };
    const Step steps[] = {{vk::up, 1, false},   {vk::down, 2, true},    {vk::down, 3, true},
                          {vk::down, 3, false}, {vk::escape, 3, false}, {vk::up, 2, true},
                          {vk::up, 1, true},    {vk::up, 1, false},     {vk::f10, 1, false}};
    for (const Step& s : steps) {
        press(s.key);
        EXPECT_EQ(st.menuItem, s.item);
        EXPECT_EQ(take(), s.redrawn ? Calls{"Menuha"} : Calls{});
        EXPECT_EQ(st.screen, screenMenu);
    }
}

// In help every key but Escape is ignored without drawing; Escape returns to the menu with entry
// 2, the one that opened help, still chosen.
TEST_F(ScreensTest, HelpAnswersOnlyToEscapeAndReturnsToEntryTwo) {
    press(vk::down);
    press(vk::enter);
    EXPECT_EQ(st.screen, screenHelp);
    take();
    for (std::uint16_t key : {vk::enter, vk::up, vk::down, vk::f10, T})
        press(key);
    EXPECT_EQ(st.screen, screenHelp);
    EXPECT_TRUE(take().empty());
    press(vk::escape);
    EXPECT_EQ(st.screen, screenMenu);
    EXPECT_EQ(st.menuItem, 2);
    EXPECT_EQ(take(), Calls{"Menuha"});
}

TEST_F(ScreensTest, EntryThreeClosesTheWindow) {
    press(vk::down);
    press(vk::down);
    take();
    press(vk::enter);
    EXPECT_EQ(take(), Calls{"close"});
}

// Starting a match sets both win counts to 0, switches on TimerOgr before Timer1 and draws the
// header.
TEST_F(ScreensTest, EntryOneStartsAMatchFromNil) {
    st.wins1 = 4;
    st.wins2 = 2;
    press(vk::enter);
    EXPECT_EQ(st.screen, screenBattle);
    EXPECT_EQ(st.wins1, 0);
    EXPECT_EQ(st.wins2, 0);
    EXPECT_EQ(take(), (Calls{"on TimerOgr", "on Timer1", "drawHeader"}));
}

// In battle Enter and F10 do nothing; the arrows and keypad plus belong to player two, T, Q and
// the other letters to player one, and each press sets only its own player's flag.
TEST_F(ScreensTest, BattleKeysSetOnlyTheirOwnPlayersFlags) {
    startBattle();
    for (std::uint16_t key : {vk::enter, vk::f10})
        press(key);
    EXPECT_EQ(st.screen, screenBattle);
    EXPECT_TRUE(take().empty());

    press(vk::up); // player 2's up, not the menu
    EXPECT_TRUE(st.player2.keyUp);
    EXPECT_FALSE(st.player1.keyUp);
    EXPECT_EQ(st.menuItem, 1);
    press(T);
    press(Q);
    press(vk::add);
    EXPECT_TRUE(st.player1.keyUp);
    EXPECT_TRUE(st.player1.keyBomb);
    EXPECT_TRUE(st.player2.keyBomb);
    EXPECT_FALSE(st.player1.keyDown || st.player1.keyLeft || st.player1.keyRight);
    EXPECT_FALSE(st.player2.keyDown || st.player2.keyLeft || st.player2.keyRight);
}

// A direction press gives priority to its own axis and a release to the other axis, whatever is
// still held; the bomb key changes nothing, and player two's flag stays untouched.
TEST_F(ScreensTest, TheAxisPriorityFollowsTheLastDirectionEvent) {
    startBattle();
    struct Step {
        bool down;
        std::uint16_t key;
        bool verticalFirst;
    };
    // Left held, up pressed and released: horizontal. Up held, left pressed and released:
    // vertical. The bomb key leaves the priority alone.
    const Step steps[] = {{true, F, false},  {true, T, true},   {false, T, false}, {false, F, true},
                          {true, T, true},   {true, F, false},  {false, F, true},  {true, H, false},
                          {true, Q, false},  {false, Q, false}, {true, G, true},   {false, H, true},
                          {false, G, false}, {true, G, true},   {true, G, true}};
    for (const Step& s : steps) {
        if (s.down)
            press(s.key);
        else
            release(s.key);
        EXPECT_EQ(st.player1.verticalFirst, s.verticalFirst) << (s.down ? "down " : "up ") << s.key;
    }
    EXPECT_FALSE(st.player2.verticalFirst);
}

// Once dead, player one's presses set nothing, but releasing H still clears the right flag and, as
// a horizontal release, turns priority to vertical.
TEST_F(ScreensTest, ADeadPlayersPressesAreIgnoredButReleasesCount) {
    startBattle();
    press(H);
    st.player1.alive = false;
    press(T);
    press(Q);
    EXPECT_FALSE(st.player1.keyUp);
    EXPECT_FALSE(st.player1.keyBomb);
    release(H);
    EXPECT_FALSE(st.player1.keyRight);
    EXPECT_TRUE(st.player1.verticalFirst);
}

// Escape in battle pauses: Timer1 off, then TimerOgr, then the band drawn. While paused, releases
// clear flags, presses are ignored and Escape does nothing; Enter resumes with the timers switched
// on in the order a match starts them.
TEST_F(ScreensTest, PauseKeepsHeldKeysTakesReleasesAndIgnoresPresses) {
    startBattle();
    press(H);
    press(vk::right);
    press(vk::escape);
    EXPECT_EQ(st.screen, screenPaused);
    EXPECT_EQ(take(), (Calls{"off Timer1", "off TimerOgr", "drawPauseBand"}));
    release(vk::right);
    press(G);
    press(vk::escape); // a second Esc does not leave the pause
    EXPECT_EQ(st.screen, screenPaused);
    EXPECT_TRUE(st.player1.keyRight);
    EXPECT_FALSE(st.player2.keyRight);
    EXPECT_FALSE(st.player1.keyDown);
    EXPECT_TRUE(take().empty());
    press(vk::enter);
    EXPECT_EQ(st.screen, screenBattle);
    EXPECT_EQ(take(), (Calls{"on TimerOgr", "on Timer1"})); // nothing drawn at once
}

// F10 while paused returns to the menu with entry 1 chosen and leaves the win counts as they were.
TEST_F(ScreensTest, F10FromThePauseAbandonsTheRound) {
    startBattle();
    press(vk::down);
    press(vk::escape);
    st.wins2 = 3;
    take();
    press(vk::f10);
    EXPECT_EQ(st.screen, screenMenu);
    EXPECT_EQ(st.menuItem, 1);
    EXPECT_EQ(take(), Calls{"Menuha"});
    EXPECT_EQ(st.wins2, 3); // until the next match starts
}

// On the round-over screen Escape and T are ignored; Enter starts another round while both counts
// are under five, and otherwise goes to the menu; Enter never changes the counts.
TEST_F(ScreensTest, RoundOverGoesOnUntilFiveWins) {
    struct Case {
        int wins1, wins2;
        int screen;
        Calls calls;
    };
    const Case cases[] = {
        {4, 4, screenBattle, {"on TimerOgr", "on Timer1", "drawHeader"}},
        {5, 0, screenMenu, {"Menuha"}},
        {2, 5, screenMenu, {"Menuha"}},
    };
    // The screen is set back to the menu at the end of each case, so the next startBattle begins a
    // new match, which zeroes the counts before the case sets its own.
    for (const Case& c : cases) {
        startBattle();
        st.screen = screenRoundOver;
        st.wins1 = c.wins1;
        st.wins2 = c.wins2;
        press(vk::escape);
        press(T);
        EXPECT_EQ(st.screen, screenRoundOver);
        EXPECT_FALSE(st.player1.keyUp);
        press(vk::enter);
        EXPECT_EQ(st.screen, c.screen);
        EXPECT_EQ(take(), c.calls);
        EXPECT_EQ(st.wins1, c.wins1);
        EXPECT_EQ(st.wins2, c.wins2);
        st.screen = screenMenu;
    }
}

// H is still held when the next round starts, so the first Timer1 tick already moves player one,
// to x 26.
TEST_F(ScreensTest, AKeyHeldAcrossRoundsWalksAtOnce) {
    startBattle();
    press(H);
    st.screen = screenRoundOver;
    press(vk::enter); // the next round
    form.Timer1Timer();
    EXPECT_EQ(st.player1.x, 26);
}

// Releases clear the flags even on the menu, so no key stays held into the next match.
TEST_F(ScreensTest, ReleasesWorkOnEveryScreen) {
    startBattle();
    press(H);
    press(vk::add);
    st.screen = screenMenu;
    release(H);
    release(vk::add);
    EXPECT_FALSE(st.player1.keyRight);
    EXPECT_FALSE(st.player2.keyBomb);
}

} // namespace
} // namespace quorvane
