#!/usr/bin/env python3
"""A newcomer who reads no Russian, with the real quorvane under a virtual X display.

  e2e_screens.py newcomer EXE   LANG=en_US.UTF-8, no settings file, the keyboard alone: the
                                options rebind player 1's Right (a refused key said first),
                                the menu sets the computer's level, a match against it is
                                played with the new key, the help shows that key, and the
                                match is watched again from the replays screen; every
                                picture with words is the English one; the settings file
                                holds what was chosen
  e2e_screens.py language EXE   LANG=C: the options switch the language to English and the
                                page, then the menu, are English at once; the next start
                                keeps it

Exits 77 (skipped) when there is no Xvfb, 0 when every check passed, 1 otherwise.
"""

import glob
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_game import (ENGLISH, Game, Xvfb, caption_as_read, check,  # noqa: E402
                      figure_left, in_battle, read_bmp, run_mode, wait_for)

WIDTH, HEIGHT = 304, 364

# The main menu's picture (presentation/page_layouts.h): the frame round the chosen entry
# and the computer's level line are drawn over it at run time.
FRAME_LEFT, FRAME_WIDTH, FRAME_HEIGHT = 151 - 146 // 2, 146, 26
LEVEL_BAND = (149, 164)
ENTRIES = ("START", "COMPUTER", "ONLINE", "REPLAYS", "OPTIONS", "HELP", "EXIT")


def entry_top(entry):
    return 102 + 26 * entry + (16 if entry > 1 else 0)


def menu_differs(shot, picture, entry):
    """Pixels of the shot unlike the menu picture, leaving out the frame round `entry` and
    the level line."""
    _, _, rows = picture
    frame_top = entry_top(entry) - 5
    changed = 0
    for y in range(HEIGHT):
        if LEVEL_BAND[0] <= y <= LEVEL_BAND[1]:
            continue
        in_frame_rows = frame_top <= y < frame_top + FRAME_HEIGHT
        for x in range(WIDTH):
            if in_frame_rows and FRAME_LEFT <= x < FRAME_LEFT + FRAME_WIDTH:
                continue
            if shot.at(x, y) != rows[y][x]:
                changed += 1
    return changed


def rows_differ(shot, picture, shot_top, picture_top, count, leave_out=None):
    """Pixels unlike the picture in `count` rows, shot rows from shot_top against picture
    rows from picture_top; leave_out = (x0, y0, x1, y1) in picture coordinates."""
    width, _, rows = picture
    changed = 0
    for dy in range(count):
        for x in range(width):
            y = picture_top + dy
            if leave_out and leave_out[0] <= x <= leave_out[2] and leave_out[1] <= y <= leave_out[3]:
                continue
            if shot.at(x, shot_top + dy) != rows[y][x]:
                changed += 1
    return changed


def caption(game):
    return caption_as_read(game.display, game.window)[0]


def settings_text(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def walks_right(game, key, seconds):
    """Whether player 1's figure moves right while the key is held for that long."""
    start = figure_left(game.grab())
    game.keydown(key)
    try:
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if figure_left(game.grab()) >= start + 4:
                return True
            time.sleep(0.05)
        return False
    finally:
        game.keyup(key)


def test_newcomer(exe, workdir):
    xvfb = Xvfb()
    settings = os.path.join(workdir, "config", "quorvane", "settings.toml")
    menu_en, menu_ru = read_bmp("glavnoe_en"), read_bmp("glavnoe")
    try:
        check(not os.path.exists(settings), "no settings file before the first start")
        game = Game(exe, xvfb.display, workdir, env={**ENGLISH, "LC_ALL": "", "LC_MESSAGES": ""})
        with game:
            game.open()

            def on_menu(entry):
                shot = game.grab()
                return shot if menu_differs(shot, menu_en, entry) == 0 else None

            shot = wait_for("the English main menu, START framed", lambda: on_menu(0))
            check(menu_differs(shot, menu_ru, 0) > 1000, "the menu is not the Russian picture")

            # The options: START, then four Downs. Player 1's Right is the sixth row
            # (language, level, then Up, Down, Left, Right).
            game.key("Down", "Down", "Down", "Down")
            wait_for("OPTIONS framed", lambda: on_menu(4))
            game.key("Return")
            options = wait_for("the options screen", lambda: (
                lambda s: s if menu_differs(s, menu_en, 4) > 5000 else None)(game.grab()))
            check(True, "Enter on OPTIONS shows the options screen")
            game.key(*["Down"] * 5)
            time.sleep(0.3)
            game.key("Return")
            asking = wait_for("the question for a new key", lambda: (
                lambda s: s if s.differ(options, 0, 0, WIDTH - 1, HEIGHT - 1) > 200 else None)(
                game.grab()))
            # M is the mute, and no player's key: refused, the reason said on the screen,
            # nothing lost, and the sound left on (no notice at the foot).
            game.key("m")
            refused = wait_for("the refusal on the screen", lambda: (
                lambda s: s if s.differ(asking, 0, 100, WIDTH - 1, HEIGHT - 17) > 100 else None)(
                game.grab()))
            time.sleep(0.5)
            check(game.grab().differ(refused, 0, HEIGHT - 16, WIDTH - 1, HEIGHT - 1) == 0
                  and refused.differ(asking, 0, HEIGHT - 16, WIDTH - 1, HEIGHT - 1) == 0,
                  "M while a key is asked for is no mute: no notice")
            text = settings_text(settings)
            check("right =" not in text and "mute =" not in text, "a refused key is not written")
            game.key("l")
            wait_for("player 1's Right saved as L",
                     lambda: 'right = ["L"]' in settings_text(settings))
            check(True, "pressing L rebinds player 1's Right and saves it")
            game.key("Escape")
            wait_for("the menu again, OPTIONS framed", lambda: on_menu(4))
            check(True, "Esc leaves the options for the menu")

            # The computer's entry: Right raises its level from normal to hard.
            game.key("Up", "Up", "Up")
            wait_for("COMPUTER framed", lambda: on_menu(1))
            game.key("Right")
            wait_for("the level saved", lambda: 'level = "hard"' in settings_text(settings))
            check(True, "Right on COMPUTER sets the hard level and saves it")

            # A match against it, played with the new key.
            game.key("Return")
            wait_for("the arena", lambda: in_battle(game.grab()))
            check("player2 = true" in settings_text(settings),
                  "the match against the computer is remembered")
            check(not walks_right(game, "h", 0.6), "H, player 1's old Right, walks no more")
            check(walks_right(game, "l", 3), "L, the new Right, walks player 1 right")
            game.key("Escape")
            pausa_en, pausa = read_bmp("pausa_en"), read_bmp("pausa")
            band = wait_for("the pause band", lambda: (
                lambda s: s if rows_differ(s, pausa_en, 165, 0, 30) == 0 else None)(game.grab()))
            check(rows_differ(band, pausa, 165, 0, 30) > 100, "the pause band is the English one")
            game.key("F10")
            wait_for("the menu after F10, COMPUTER framed", lambda: on_menu(1))

            # The help shows the key as bound: the picture but for player 1's Right cap.
            help_en = read_bmp("help_en")
            game.key("Down", "Down", "Down", "Down")
            wait_for("HELP framed", lambda: on_menu(5))
            game.key("Return")
            right_cap = (10 + 2 * 21, 182 + 21, 10 + 2 * 21 + 18, 182 + 21 + 18)
            shot = wait_for("the help picture", lambda: (
                lambda s: s if rows_differ(s, help_en, 0, 0, HEIGHT, right_cap) == 0 else None)(
                game.grab()))
            check(rows_differ(shot, help_en, 0, 0, HEIGHT) > 10,
                  "the help shows player 1's Right on a cap of its own")
            check(rows_differ(shot, read_bmp("help"), 0, 0, HEIGHT, right_cap) > 1000,
                  "the help is the English picture")
            game.key("Escape")
            wait_for("the menu, HELP framed", lambda: on_menu(5))

            # The replays: the match just played, watched.
            replays = glob.glob(os.path.join(workdir, "data", "quorvane", "replays", "*.qvr"))
            check(len(replays) == 1, "the match was recorded: %s" % replays)
            stem = os.path.splitext(os.path.basename(replays[0]))[0]
            game.key("Up", "Up")
            wait_for("REPLAYS framed", lambda: on_menu(3))
            game.key("Return")
            listed = wait_for("the replays screen", lambda: (
                lambda s: s if menu_differs(s, menu_en, 3) > 5000 else None)(game.grab()))
            game.key("Return")
            wait_for("the replay's caption", lambda: caption(game) == "Quorvane v.1.1 \u2014 replay "
                     + stem)
            wait_for("the replay's arena", lambda: in_battle(game.grab()))
            check(True, "Enter on the replay watches it, with its name in the caption")
            game.key("Escape")
            wait_for("the caption back to the game's name", lambda: caption(game) == "Quorvane v.1.1")
            wait_for("the replays screen again", lambda: game.grab().differ(
                listed, 0, 0, WIDTH - 1, HEIGHT - 1) < 50)
            check(True, "Esc leaves the replay for the replays screen")
            game.key("Escape")
            wait_for("the menu, REPLAYS framed", lambda: on_menu(3))
            game.key("Down", "Down", "Down")
            wait_for("EXIT framed", lambda: on_menu(6))
            game.key("Return")
            check(game.wait_exit() == 0, "EXIT ends the program with status 0")

        text = settings_text(settings)
        for line in ('right = ["L"]', 'level = "hard"', "player2 = true"):
            check(line in text, "the settings file holds %s" % line)
        check("language" not in text, "the language, never chosen, still follows the locale")
    finally:
        xvfb.close()


def test_language(exe, workdir):
    xvfb = Xvfb()
    settings = os.path.join(workdir, "config", "quorvane", "settings.toml")
    menu_en, menu_ru = read_bmp("glavnoe_en"), read_bmp("glavnoe")
    try:
        game = Game(exe, xvfb.display, workdir, env={"LANG": "C", "LC_ALL": "", "LC_MESSAGES": ""})
        with game:
            game.open()
            wait_for("the Russian main menu", lambda: menu_differs(game.grab(), menu_ru, 0) == 0)
            game.key("Down", "Down", "Down", "Down")
            wait_for("OPTIONS framed", lambda: menu_differs(game.grab(), menu_ru, 4) == 0)
            game.key("Return")
            russian = wait_for("the options screen", lambda: (
                lambda s: s if menu_differs(s, menu_ru, 4) > 5000 else None)(game.grab()))
            time.sleep(0.3)
            russian = game.grab()
            # The first row is the language: Right, English.
            game.key("Right")
            wait_for("the language saved", lambda: 'language = "en"' in settings_text(settings))
            english = wait_for("the page in English", lambda: (
                lambda s: s if s.differ(russian, 0, 100, WIDTH - 1, HEIGHT - 1) > 1000 else None)(
                game.grab()))
            top = min((y for y in range(HEIGHT)
                       if english.differ(russian, 0, y, WIDTH - 1, y)), default=HEIGHT)
            check(top >= 90, "the options page is drawn again in English at once below the "
                  "game's title (rows from %d on)" % top)
            game.key("Escape")
            wait_for("the English menu", lambda: menu_differs(game.grab(), menu_en, 4) == 0)
            check(True, "the menu is the English picture at once")
            game.key("Down", "Down")
            wait_for("EXIT framed", lambda: menu_differs(game.grab(), menu_en, 6) == 0)
            game.key("Return")
            check(game.wait_exit() == 0, "EXIT ends the program")
        again = Game(exe, xvfb.display, workdir, env={"LANG": "C", "LC_ALL": "", "LC_MESSAGES": ""})
        with again:
            again.open()
            wait_for("the English menu at the next start",
                     lambda: menu_differs(again.grab(), menu_en, 0) == 0)
            check(True, "the next start keeps the language chosen, whatever the locale")
            again.key(*["Down"] * 6, "Return")
            check(again.wait_exit() == 0, "EXIT ends the program")
    finally:
        xvfb.close()


def main():
    modes = {"newcomer": test_newcomer, "language": test_language}
    return run_mode(__doc__, modes, ("xdotool", "import", "xprop"), "quorvane-e2e-screens-")


if __name__ == "__main__":
    sys.exit(main())
