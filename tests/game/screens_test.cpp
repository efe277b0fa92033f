// The five screens and the keyboard, driven through the main window's key handlers.
#include "game/screens.h"
#include "rules/random.h"
#include "tests/support/recording_ports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane {
namespace {

constexpr std::uint16_t T = 0x54, G = 0x47, F = 0x46, H = 0x48, Q = 0x51;

class ScreensTest : public ::testing::Test {
  protected:
    ScreensTest() { screens.openMenu(); }
    void press(std::uint16_t key) { screens.keyDown(key); }
    void release(std::uint16_t key) { screens.keyUp(key); }
    void startBattle() {
        press(vk::enter);
        out.calls.clear();
    }
    std::vector<std::string> take() { return out.take(); }

    SystemRandom random{7};
    test::RecordingPorts out;
    Screens screens{{random, out, out, out, out}};
    MatchState& st = screens.st;
    // What each player's keys give the next tick.
    const PlayerCommand& input1 = screens.keyboard().command(1);
    const PlayerCommand& input2 = screens.keyboard().command(2);
};

using Calls = std::vector<std::string>;

TEST_F(ScreensTest, StartUpActivatesOnceAndPreparesAfterTheFirstMenu) {
    EXPECT_EQ(st.screen, Screen::menu);
    EXPECT_EQ(st.menuItem, 1);
    screens.windowActivated();
    screens.windowActivated();
    screens.timerFired(TimerId::startup);
    EXPECT_EQ(take(), (Calls{"checkForUpdate", "off startup", "drawMenuOrHelp", "prepareSounds"}));
}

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
        EXPECT_EQ(take(), s.redrawn ? Calls{"drawMenuOrHelp"} : Calls{});
        EXPECT_EQ(st.screen, Screen::menu);
    }
}

TEST_F(ScreensTest, HelpAnswersOnlyToEscapeAndReturnsToEntryTwo) {
    press(vk::down);
    press(vk::enter);
    EXPECT_EQ(st.screen, Screen::help);
    take();
    for (std::uint16_t key : {vk::enter, vk::up, vk::down, vk::f10, T})
        press(key);
    EXPECT_EQ(st.screen, Screen::help);
    EXPECT_TRUE(take().empty());
    press(vk::escape);
    EXPECT_EQ(st.screen, Screen::menu);
    EXPECT_EQ(st.menuItem, 2);
    EXPECT_EQ(take(), Calls{"drawMenuOrHelp"});
}

TEST_F(ScreensTest, EntryThreeClosesTheWindow) {
    press(vk::down);
    press(vk::down);
    take();
    press(vk::enter);
    EXPECT_EQ(take(), Calls{"close"});
}

TEST_F(ScreensTest, EntryOneStartsAMatchFromNil) {
    st.wins1 = 4;
    st.wins2 = 2;
    press(vk::enter);
    EXPECT_EQ(st.screen, Screen::battle);
    EXPECT_EQ(st.wins1, 0);
    EXPECT_EQ(st.wins2, 0);
    EXPECT_EQ(take(), (Calls{"on roundClock", "on gameTick", "drawHeader"}));
}

TEST_F(ScreensTest, BattleKeysSetOnlyTheirOwnPlayersFlags) {
    startBattle();
    for (std::uint16_t key : {vk::enter, vk::f10})
        press(key);
    EXPECT_EQ(st.screen, Screen::battle);
    EXPECT_TRUE(take().empty());

    press(vk::up); // player 2's up, not the menu
    EXPECT_TRUE(input2.up);
    EXPECT_FALSE(input1.up);
    EXPECT_EQ(st.menuItem, 1);
    press(T);
    press(Q);
    press(vk::add);
    EXPECT_TRUE(input1.up);
    EXPECT_TRUE(input1.bomb);
    EXPECT_TRUE(input2.bomb);
    EXPECT_FALSE(input1.down || input1.left || input1.right);
    EXPECT_FALSE(input2.down || input2.left || input2.right);
}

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
        EXPECT_EQ(input1.verticalFirst, s.verticalFirst) << (s.down ? "down " : "up ") << s.key;
    }
    EXPECT_FALSE(input2.verticalFirst);
}

TEST_F(ScreensTest, ADeadPlayersPressesAreIgnoredButReleasesCount) {
    startBattle();
    press(H);
    st.player1.alive = false;
    press(T);
    press(Q);
    EXPECT_FALSE(input1.up);
    EXPECT_FALSE(input1.bomb);
    release(H);
    EXPECT_FALSE(input1.right);
    EXPECT_TRUE(input1.verticalFirst);
}

TEST_F(ScreensTest, PauseKeepsHeldKeysTakesReleasesAndIgnoresPresses) {
    startBattle();
    press(H);
    press(vk::right);
    press(vk::escape);
    EXPECT_EQ(st.screen, Screen::paused);
    EXPECT_EQ(take(), (Calls{"off gameTick", "off roundClock", "drawPauseBand"}));
    release(vk::right);
    press(G);
    press(vk::escape); // a second Esc does not leave the pause
    EXPECT_EQ(st.screen, Screen::paused);
    EXPECT_TRUE(input1.right);
    EXPECT_FALSE(input2.right);
    EXPECT_FALSE(input1.down);
    EXPECT_TRUE(take().empty());
    press(vk::enter);
    EXPECT_EQ(st.screen, Screen::battle);
    EXPECT_EQ(take(), (Calls{"on roundClock", "on gameTick"})); // nothing drawn at once
}

TEST_F(ScreensTest, F10FromThePauseAbandonsTheRound) {
    startBattle();
    press(vk::down);
    press(vk::escape);
    st.wins2 = 3;
    take();
    press(vk::f10);
    EXPECT_EQ(st.screen, Screen::menu);
    EXPECT_EQ(st.menuItem, 1);
    EXPECT_EQ(take(), Calls{"drawMenuOrHelp"});
    EXPECT_EQ(st.wins2, 3); // until the next match starts
}

TEST_F(ScreensTest, RoundOverGoesOnUntilFiveWins) {
    struct Case {
        int wins1, wins2;
        Screen screen;
        Calls calls;
    };
    const Case cases[] = {
        {4, 4, Screen::battle, {"on roundClock", "on gameTick", "drawHeader"}},
        {5, 0, Screen::menu, {"drawMenuOrHelp"}},
        {2, 5, Screen::menu, {"drawMenuOrHelp"}},
    };
    for (const Case& c : cases) {
        startBattle();
        st.screen = Screen::roundOver;
        st.wins1 = c.wins1;
        st.wins2 = c.wins2;
        press(vk::escape);
        press(T);
        EXPECT_EQ(st.screen, Screen::roundOver);
        EXPECT_FALSE(input1.up);
        press(vk::enter);
        EXPECT_EQ(st.screen, c.screen);
        EXPECT_EQ(take(), c.calls);
        EXPECT_EQ(st.wins1, c.wins1);
        EXPECT_EQ(st.wins2, c.wins2);
        st.screen = Screen::menu;
    }
}

TEST_F(ScreensTest, AKeyHeldAcrossRoundsWalksAtOnce) {
    startBattle();
    press(H);
    st.screen = Screen::roundOver;
    press(vk::enter); // the next round
    screens.timerFired(TimerId::gameTick);
    EXPECT_EQ(st.player1.x, 26);
}

TEST_F(ScreensTest, ReleasesWorkOnEveryScreen) {
    startBattle();
    press(H);
    press(vk::add);
    st.screen = Screen::menu;
    release(H);
    release(vk::add);
    EXPECT_FALSE(input1.right);
    EXPECT_FALSE(input2.bomb);
}

TEST_F(ScreensTest, ATapBetweenTwoTicksPlacesNothing) {
    // The tick sees only what is held when it comes: a bomb key pressed and released in
    // between is lost, as is a step.
    startBattle();
    screens.timerFired(TimerId::gameTick);
    press(Q);
    release(Q);
    press(H);
    release(H);
    screens.timerFired(TimerId::gameTick);
    EXPECT_EQ(st.player1.bombsOut, 0);
    EXPECT_EQ(st.arena[1][1], cellEmpty);
    EXPECT_EQ(st.player1.x, 24);
    press(Q);
    screens.timerFired(TimerId::gameTick);
    EXPECT_EQ(st.player1.bombsOut, 1) << "held over a tick, it places";
}

TEST_F(ScreensTest, NoPlayerKeyIsBoundBeforeTheFirstBattle) {
    // Until the first battle every binding is code 0, so a release of code 0 (no real key)
    // matches every direction of both players and leaves the horizontal axis last.
    release(0);
    EXPECT_TRUE(input1.verticalFirst);
    EXPECT_TRUE(input2.verticalFirst);
    EXPECT_EQ(screens.keyboard().keys(1).up, 0);
    startBattle();
    EXPECT_EQ(screens.keyboard().keys(1).up, 0x54);
    EXPECT_EQ(screens.keyboard().keys(1).bomb, 0x51);
    EXPECT_EQ(screens.keyboard().keys(2).left, vk::left);
    EXPECT_EQ(screens.keyboard().keys(2).bomb, vk::add);
}

// A player driven by another source (a gamepad, the computer): its records reach the tick
// as key events on its keys, which the watcher sees in the order they are handled.
class FixedSource final : public PlayerSource {
  public:
    PlayerCommand command(const MatchState&, int player) override {
        ++asked;
        lastPlayer = player;
        return next;
    }
    std::string_view kind() const override { return "test"; }
    PlayerCommand next;
    int asked = 0;
    int lastPlayer = 0;
};

TEST_F(ScreensTest, AnotherSourcesRecordIsHeldAsItIsForTheTick) {
    FixedSource source;
    screens.setSource(2, &source);
    EXPECT_EQ(screens.source(1), nullptr);
    EXPECT_EQ(screens.source(2), &source);
    startBattle();

    source.next = PlayerCommand{false, false, true, false, true, false}; // left and a bomb
    screens.timerFired(TimerId::gameTick);
    EXPECT_EQ(source.lastPlayer, 2);
    EXPECT_EQ(input2, source.next);
    EXPECT_EQ(st.player2.x, 278) << "the record moved player 2 in the same tick";
    EXPECT_EQ(st.player2.bombsOut, 1);

    // Player 1's keys stay the keyboard's; a record no key sequence gives is held as it is.
    press(H);
    source.next = PlayerCommand{true, true, false, false, false, false};
    screens.timerFired(TimerId::gameTick);
    EXPECT_TRUE(input1.right);
    EXPECT_EQ(input2, source.next);

    // A dead player's source is not asked; the record stays.
    const int asked = source.asked;
    st.player2.alive = false;
    screens.timerFired(TimerId::gameTick);
    EXPECT_EQ(source.asked, asked);
    EXPECT_EQ(input2, source.next);
}

// A record set at once (a replay's `input` line): held on any screen, alive or not, and the
// player's keys and controls go on from it as from keys held.
TEST_F(ScreensTest, ARecordSetAtOnceAndTheKeysAfterIt) {
    using C = PlayerCommand;
    struct Case {
        const char* name;
        bool inBattle;
        bool alive;
        C record;
        bool press; // the key below pressed, else released
        std::uint16_t key;
        C after;
    };
    const Case cases[] = {
        // Up let go: right alone, and the horizontal axis goes first.
        {"up let go after UR",
         true,
         true,
         {true, false, false, true},
         false,
         T,
         {false, false, false, true}},
        {"right let go after URV",
         true,
         true,
         {true, false, false, true, false, true},
         false,
         H,
         {true, false, false, false, false, true}},
        {"the bomb let go keeps the priority",
         true,
         true,
         {true, false, false, false, true, true},
         false,
         Q,
         {true, false, false, false, false, true}},
        {"left pressed after UV",
         true,
         true,
         {true, false, false, false, false, true},
         true,
         F,
         {true, false, true, false, false, false}},
        {"a key not held let go: its axis gives way",
         true,
         true,
         {true, true},
         false,
         H,
         {true, true, false, false, false, true}},
        {"on the pause a release counts",
         false,
         true,
         {false, false, true, false, true},
         false,
         F,
         {false, false, false, false, true, true}},
        {"a dead player's press is not taken",
         true,
         false,
         {false, false, false, true},
         true,
         T,
         {false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screens fresh{{random, out, out, out, out}};
        fresh.openMenu();
        fresh.keyDown(vk::enter); // binds the keys
        if (!c.inBattle)
            fresh.keyDown(vk::escape);
        fresh.st.player1.alive = c.alive;
        fresh.setRecord(1, c.record);
        EXPECT_EQ(fresh.keyboard().command(1), c.record);
        EXPECT_EQ(fresh.keyboard().command(2), C{});
        if (c.press)
            fresh.keyDown(c.key);
        else
            fresh.keyUp(c.key);
        EXPECT_EQ(fresh.keyboard().command(1), c.after);
    }

    // Before any battle, on the menu, with no key bound: held all the same.
    screens.setRecord(2, C{false, true, false, false, true, true});
    EXPECT_EQ(input2, (C{false, true, false, false, true, true}));

    // The pad's controls are forgotten: the record is the whole of what is held.
    startBattle();
    screens.controlDown(1, Control::left, InputSource::pad);
    screens.setRecord(1, C{true});
    EXPECT_EQ(input1, C{true});
    screens.controlUp(1, Control::up, InputSource::keyboard);
    EXPECT_EQ(input1, (C{false, false, false, false, false, false}));
}

TEST_F(ScreensTest, ScreenKeysAloneLeaveThePlayersControlsAlone) {
    screens.screenKeyDown(vk::down);
    EXPECT_EQ(st.menuItem, 2);
    screens.screenKeyDown(vk::up);
    EXPECT_EQ(st.menuItem, 1);
    screens.screenKeyDown(vk::enter);
    EXPECT_EQ(st.screen, Screen::battle);
    take();
    for (std::uint16_t key : {vk::up, vk::add, T, Q})
        screens.screenKeyDown(key);
    EXPECT_EQ(input1, PlayerCommand{});
    EXPECT_EQ(input2, PlayerCommand{});
    EXPECT_TRUE(take().empty());
    screens.screenKeyDown(vk::escape);
    EXPECT_EQ(st.screen, Screen::paused);
}

TEST_F(ScreensTest, KeyboardAndPadHoldAControlTogether) {
    using enum InputSource;
    startBattle();
    struct Step {
        bool down;
        Control control;
        InputSource source;
        bool up, left;      // player 1's record afterwards
        bool verticalFirst; // the axis tried first
    };
    // The record is what either source holds; the priority follows the last direction
    // pressed on either, and a release hands it over only when the other source does not
    // hold that direction too.
    const Step steps[] = {
        {true, Control::up, keyboard, true, false, true},
        {true, Control::up, pad, true, false, true},
        {true, Control::left, pad, true, true, false},
        {false, Control::up, keyboard, true, true, false}, // the pad still holds up
        {true, Control::up, keyboard, true, true, true},
        {false, Control::left, pad, true, false, true},
        {false, Control::up, pad, true, false, true}, // the keyboard still holds up
        {false, Control::up, keyboard, false, false, false},
    };
    for (const Step& s : steps) {
        if (s.down)
            screens.controlDown(1, s.control, s.source);
        else
            screens.controlUp(1, s.control, s.source);
        SCOPED_TRACE(testing::Message()
                     << (s.down ? "press " : "release ") << static_cast<int>(s.control) << " on "
                     << (s.source == pad ? "the pad" : "the keyboard"));
        EXPECT_EQ(input1.up, s.up);
        EXPECT_EQ(input1.left, s.left);
        EXPECT_EQ(input1.verticalFirst, s.verticalFirst);
    }
    EXPECT_EQ(input2, PlayerCommand{});
}

TEST_F(ScreensTest, ControlsCountLikeKeys) {
    using enum InputSource;
    // Before the first battle no control counts, not even a release.
    screens.controlUp(2, Control::left, keyboard);
    screens.controlDown(2, Control::left, pad);
    EXPECT_EQ(input2, PlayerCommand{});
    startBattle();
    // Each control sets its own flag of its own player.
    const std::pair<Control, bool PlayerCommand::*> flags[] = {
        {Control::up, &PlayerCommand::up},
        {Control::down, &PlayerCommand::down},
        {Control::left, &PlayerCommand::left},
        {Control::right, &PlayerCommand::right},
        {Control::bomb, &PlayerCommand::bomb}};
    for (const auto& [control, flag] : flags) {
        const bool priorityBefore = input2.verticalFirst;
        screens.controlDown(2, control, pad);
        PlayerCommand expected;
        expected.*flag = true;
        // A direction takes the priority for its axis; the bomb leaves it alone.
        expected.verticalFirst = control == Control::bomb
                                     ? priorityBefore
                                     : control == Control::up || control == Control::down;
        EXPECT_EQ(input2, expected) << static_cast<int>(control);
        EXPECT_EQ(input1, PlayerCommand{});
        screens.controlUp(2, control, pad);
        EXPECT_FALSE(input2.*flag);
    }
    // Presses count in a battle only, releases on every screen.
    screens.controlDown(1, Control::right, keyboard);
    press(vk::escape);
    screens.controlDown(1, Control::bomb, pad);
    EXPECT_FALSE(input1.bomb);
    screens.controlUp(1, Control::right, keyboard);
    EXPECT_FALSE(input1.right);
    press(vk::enter);
    // A dead player's presses are ignored.
    st.player2.alive = false;
    screens.controlDown(2, Control::bomb, pad);
    EXPECT_FALSE(input2.bomb);
}

TEST_F(ScreensTest, PauseBattlePausesABattleOnly) {
    screens.pauseBattle();
    EXPECT_EQ(st.screen, Screen::menu);
    EXPECT_TRUE(take().empty());
    startBattle();
    screens.pauseBattle();
    EXPECT_EQ(st.screen, Screen::paused);
    EXPECT_EQ(take(), (Calls{"off gameTick", "off roundClock", "drawPauseBand"}));
    screens.pauseBattle(); // already paused: nothing more
    EXPECT_TRUE(take().empty());
    press(vk::enter);
    EXPECT_EQ(st.screen, Screen::battle);
}

} // namespace
} // namespace quorvane
