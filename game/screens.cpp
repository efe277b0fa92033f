/*
 * Routes the window's events through the screen state in st. Keys and controls reach the keyboard
 * only in a battle. Each screen's own keys then move between menu, help, battle, pause and round
 * over, switching the tick and clock timers and asking the drawing and app ports for pictures.
 * Each tick copies any player source's record into the keyboard before the match runs on the
 * keyboard's two records.
 */
#include "game/screens.h"

namespace quorvane {

void Screens::openMenu() {
    st.screen = Screen::menu;
    st.menuItem = 1;
}

void Screens::windowActivated() {
    // Activation comes again when the focus returns; the check runs once per run.
    if (activated_)
        return;
    activated_ = true;
    app_.checkForUpdate();
}

void Screens::finishStartup() {
    // The start-up timer is switched off first so its event runs once, and the menu picture is
    // drawn before the sounds are prepared.
    timers_.switchTimer(TimerId::startup, false);
    drawing_.drawMenuOrHelp();
    app_.prepareSounds();
}

void Screens::takeFromSource(int player) {
    PlayerSource* source = sources_[player == 1 ? 0 : 1];
    // Without a source, or once the player is dead, the keyboard keeps the record it already
    // holds.
    if (!source || !match.player(player).alive)
        return;
    keyboard_.setRecord(player, source->command(st, player));
}

void Screens::gameTick() {
    // Sources are read before the tick so that it moves with this tick's records, player 1's
    // before player 2's.
    takeFromSource(1);
    takeFromSource(2);
    match.tick(keyboard_.command(1), keyboard_.command(2));
}

void Screens::timerFired(TimerId timer) {
    switch (timer) {
    case TimerId::gameTick:
        gameTick();
        break;
    case TimerId::roundClock:
        match.clockSecond();
        break;
    case TimerId::startup:
        finishStartup();
        break;
    }
}

void Screens::keyDown(std::uint16_t key) {
    // Keys reach the players only in a battle. The screen's own handling runs on every screen, so
    // Esc still pauses after the press has been passed on.
    if (st.screen == Screen::battle)
        keyboard_.press(key, st.player1.alive, st.player2.alive);
    screenKeyDown(key);
}

void Screens::controlDown(int player, Control control, InputSource source) {
    if (st.screen != Screen::battle)
        return;
    const bool alive = player == 1 ? st.player1.alive : st.player2.alive;
    keyboard_.pressControl(player, control, source, alive);
}

void Screens::controlUp(int player, Control control, InputSource source) {
    // Releases are taken on every screen so that a control let go while paused or in a menu is not
    // still held later.
    keyboard_.releaseControl(player, control, source);
}

void Screens::pauseBattle() {
    if (st.screen != Screen::battle)
        return;
    st.screen = Screen::paused;
    timers_.switchTimer(TimerId::gameTick, false);
    timers_.switchTimer(TimerId::roundClock, false);
    drawing_.drawPauseBand();
}

void Screens::screenKeyDown(std::uint16_t key) {
    switch (st.screen) {
    case Screen::help:
        if (key == vk::escape) {
            st.screen = Screen::menu;
            drawing_.drawMenuOrHelp();
        }
        break;
    case Screen::menu:
        if (key == vk::down && (st.menuItem == 1 || st.menuItem == 2)) {
            ++st.menuItem;
            drawing_.drawMenuOrHelp();
        }
        if (key == vk::up && st.menuItem > 1) {
            --st.menuItem;
            drawing_.drawMenuOrHelp();
        }
        if (key == vk::enter) {
            if (st.menuItem == 1) {
                st.screen = Screen::battle;
                st.wins1 = 0;
                st.wins2 = 0;
                keyboard_.bindDefaultKeys();
                match.startRound();
            } else if (st.menuItem == 2) {
                st.screen = Screen::help;
                drawing_.drawMenuOrHelp();
            } else if (st.menuItem == 3) {
                app_.closeWindow();
            }
        }
        break;
    case Screen::battle:
        if (key == vk::escape)
            pauseBattle();
        break;
    case Screen::roundOver:
        if (key == vk::enter) {
            // Five wins end the match and return to the menu; otherwise the next round starts with
            // the wins kept.
            if (st.wins1 == 5 || st.wins2 == 5) {
                st.screen = Screen::menu;
                drawing_.drawMenuOrHelp();
            } else {
                st.screen = Screen::battle;
                match.startRound();
            }
        }
        break;
    case Screen::paused:
        if (key == vk::enter) {
            // Nothing is drawn now: the next tick, a full interval later, draws the battle.
            st.screen = Screen::battle;
            timers_.switchTimer(TimerId::roundClock, true);
            timers_.switchTimer(TimerId::gameTick, true);
        }
        if (key == vk::f10) {
            st.screen = Screen::menu;
            st.menuItem = 1;
            drawing_.drawMenuOrHelp();
        }
        break;
    default:
        break;
    }
}

void Screens::keyUp(std::uint16_t key) {
    keyboard_.release(key);
}

} // namespace quorvane
