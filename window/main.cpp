/*
 * Carries window events into the MatchState shared with Match: FormCreate opens the menu,
 * FormKeyDown switches on st.screen to move between the menu, help, battle, pause and round-over
 * screens, and FormKeyUp clears both players' held-key flags on every screen. In battle, key
 * presses only set flags and the verticalFirst priority in PlayerState, which the Match timers
 * then read. Drawing, timers, sounds and closing all go through the FormOutput given at
 * construction.
 */
#include "main.h"

namespace quorvane {

void TForm1::FormCreate() {
    st.screen = screenMenu;
    st.menuItem = 1;
}

void TForm1::FormActivate() {
    // Activation comes again when the focus returns; the check runs once per run.
    if (activated_)
        return;
    activated_ = true;
    out_.ProvUpdate();
}

void TForm1::TimerMenuTimer() {
    // The start-up timer switches itself off first, so the first menu picture and the sound setup
    // happen once.
    out_.switchTimer(TimerId::TimerMenu, false);
    out_.Menuha();
    out_.prepareSounds();
}

// The last pressed direction picks the favoured axis: up or down sets verticalFirst, and left or
// right clears it.
void TForm1::battleKeyDown(std::uint16_t key, const KeyBindings& keys, PlayerState& p) {
    if (key == keys.up) {
        p.keyUp = true;
        p.verticalFirst = true;
    }
    if (key == keys.down) {
        p.keyDown = true;
        p.verticalFirst = true;
    }
    if (key == keys.left) {
        p.keyLeft = true;
        p.verticalFirst = false;
    }
    if (key == keys.right) {
        p.keyRight = true;
        p.verticalFirst = false;
    }
    if (key == keys.bomb)
        p.keyBomb = true;
}

void TForm1::FormKeyDown(std::uint16_t& key) {
    switch (st.screen) {
    case screenHelp:
        if (key == vk::escape) {
            st.screen = screenMenu;
            out_.Menuha();
        }
        break;
    case screenMenu:
        // The cursor stays within 1..3: down moves only from 1 or 2, up only from 2 or 3, and each
        // move redraws the menu.
        if (key == vk::down && (st.menuItem == 1 || st.menuItem == 2)) {
            ++st.menuItem;
            out_.Menuha();
        }
        if (key == vk::up && st.menuItem > 1) {
            --st.menuItem;
            out_.Menuha();
        }
        if (key == vk::enter) {
            if (st.menuItem == 1) {
                st.screen = screenBattle;
                // Win counts restart only when a match starts from the menu; later rounds from the
                // round-over screen keep them.
                st.wins1 = 0;
                st.wins2 = 0;
                match.StartBattle();
            } else if (st.menuItem == 2) {
                st.screen = screenHelp;
                out_.Menuha();
            } else if (st.menuItem == 3) {
                // Entry 3 is the only way out of the menu that does not change st.screen.
                out_.closeWindow();
            }
        }
        break;
    case screenBattle:
        // A dead player's presses are ignored; its releases still count.
        if (st.player1.alive)
            battleKeyDown(key, st.keys1, st.player1);
        if (st.player2.alive)
            battleKeyDown(key, st.keys2, st.player2);
        if (key == vk::escape) {
            st.screen = screenPaused;
            // Timer1 and TimerOgr stop here, and Enter on the pause screen restarts them; Timer2
            // is not touched.
            out_.switchTimer(TimerId::Timer1, false);
            out_.switchTimer(TimerId::TimerOgr, false);
            out_.drawPauseBand();
        }
        break;
    case screenRoundOver:
        if (key == vk::enter) {
            // Five wins by either player ends the match and returns to the menu; otherwise Enter
            // starts the next round.
            if (st.wins1 == 5 || st.wins2 == 5) {
                st.screen = screenMenu;
                out_.Menuha();
            } else {
                st.screen = screenBattle;
                match.StartBattle();
            }
        }
        break;
    case screenPaused:
        if (key == vk::enter) {
            // Nothing is drawn now: the next tick, a full interval later, draws the battle.
            st.screen = screenBattle;
            out_.switchTimer(TimerId::TimerOgr, true);
            out_.switchTimer(TimerId::Timer1, true);
        }
        if (key == vk::f10) {
            // F10 leaves for the menu without restarting the stopped timers and resets the cursor
            // to entry 1.
            st.screen = screenMenu;
            st.menuItem = 1;
            out_.Menuha();
        }
        break;
    default:
        break;
    }
}

void TForm1::releaseKey(std::uint16_t key, const KeyBindings& keys, PlayerState& p) {
    // Releasing a vertical key hands the priority to the horizontal axis, and back.
    if (key == keys.up) {
        p.keyUp = false;
        p.verticalFirst = false;
    }
    if (key == keys.down) {
        p.keyDown = false;
        p.verticalFirst = false;
    }
    if (key == keys.left) {
        p.keyLeft = false;
        p.verticalFirst = true;
    }
    if (key == keys.right) {
        p.keyRight = false;
        p.verticalFirst = true;
    }
}

void TForm1::FormKeyUp(std::uint16_t& key) {
    // Every screen, living or dead: directions of both players first, then the bomb keys.
    releaseKey(key, st.keys1, st.player1);
    releaseKey(key, st.keys2, st.player2);
    // Bomb flags clear separately, because releaseKey handles only the four directions.
    if (key == st.keys1.bomb)
        st.player1.keyBomb = false;
    if (key == st.keys2.bomb)
        st.player2.keyBomb = false;
}

} // namespace quorvane
