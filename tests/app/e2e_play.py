#!/usr/bin/env python3
"""Playing one's own way, with the real quorvane under a virtual X display.

  e2e_play.py screen   EXE   on a 1920 x 1080 screen: scale 2 by itself, --scale lowered to
                             fit, a resized window crisp and centred, F11 and Alt+Enter fill
                             the screen with a centred whole-number picture and back
  e2e_play.py keys     EXE   player 2 bombs with the main row's =, a key rebound in the
                             settings walks, a clashing binding is refused with its message,
                             M mutes (and is remembered), the focus lost pauses a battle
  e2e_play.py pad      EXE   a virtual pad in the game: the menu, a battle (walks with the
                             d-pad and the stick, pauses, resumes, bombs); pulled out while
                             held, it lets go and the battle pauses
  e2e_play.py settings EXE   a broken settings file is reported and never written, and the
                             game plays; a changed scale is remembered across runs

Exits 77 (skipped) when there is no Xvfb, 0 when every check passed, 1 otherwise.
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_game import (ARENA_TOP, ASAN, BACKGROUND, MENU_COMPUTER, MENU_START,  # noqa: E402
                      Failure, Game, Xvfb, check, figure_left, framed_entry, in_battle,
                      quit_from_menu, run_mode, wait_for)

WIDTH, HEIGHT = 304, 364
BLACK = (0, 0, 0)
PAD_SHIM = os.environ.get("QUORVANE_PAD_SHIM", "")


class Picture:
    """The game's picture inside a shot of the window: picture pixel (x, y) is the window's
    pixel (left + x * scale, top + y * scale). Answers as a Shot does, for the helpers."""

    def __init__(self, shot, left, top, scale):
        self.shot, self.left, self.top, self.scale = shot, left, top, scale
        self.width, self.height = WIDTH, HEIGHT

    def at(self, x, y):
        return self.shot.at(self.left + x * self.scale, self.top + y * self.scale)

    def count(self, x0, y0, x1, y1, colour):
        return sum(1 for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)
                   if self.at(x, y) == colour)

    def differ(self, other, x0, y0, x1, y1):
        return sum(1 for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)
                   if self.at(x, y) != other.at(x, y))


def placement(shot):
    """Where the picture is in the window: (left, top, scale), found from the black around
    it on the middle row and column; checks that it is a whole number of picture sizes."""
    row, column = shot.height // 2, shot.width // 2
    xs = [x for x in range(shot.width) if shot.at(x, row) != BLACK]
    ys = [y for y in range(shot.height) if shot.at(column, y) != BLACK]
    if not xs or not ys:
        raise Failure("nothing drawn in the window")
    width, height = xs[-1] - xs[0] + 1, ys[-1] - ys[0] + 1
    scale = width // WIDTH
    if width != scale * WIDTH or height != scale * HEIGHT:
        raise Failure("the picture is %d x %d, not a whole number of %d x %d"
                      % (width, height, WIDTH, HEIGHT))
    return xs[0], ys[0], scale


def crisp(shot, left, top, scale, rows=(100, 140), columns=(80, 230)):
    """True when every picture pixel of the sample is a uniform block of scale x scale."""
    for y in range(*rows):
        for x in range(*columns):
            colour = shot.at(left + x * scale, top + y * scale)
            for dy in range(scale):
                for dx in range(scale):
                    if shot.at(left + x * scale + dx, top + y * scale + dy) != colour:
                        return False
    return True


def check_placed(game, size, scale, what):
    """The window has the size; the picture is at the scale, centred, crisp, black around;
    the menu shows START framed. Returns the picture."""
    wait_for("the window to be %d x %d" % size, lambda: game.geometry() == size, timeout=10)

    def placed():
        shot = game.grab()
        try:
            left, top, found = placement(shot)
        except Failure:
            return None
        return (shot, left, top) if found == scale else None
    shot, left, top = wait_for("the picture at scale %d" % scale, placed, timeout=10)
    width, height = size
    check(left == (width - WIDTH * scale) // 2 and top == (height - HEIGHT * scale) // 2,
          "%s: the picture at scale %d is centred (at %d, %d in %d x %d)"
          % (what, scale, left, top, width, height))
    if left > 0:
        check(shot.at(left - 1, top + 50) == BLACK and shot.at(0, height // 2) == BLACK,
              "%s: black around the picture" % what)
    check(crisp(shot, left, top, scale), "%s: every picture pixel is a crisp %d x %d block"
          % (what, scale, scale))
    picture = Picture(shot, left, top, scale)
    check(framed_entry(picture) == MENU_START, "%s: the menu reads as ever" % what)
    return picture


def sharp_size(width, height):
    """The sharp fit's picture size in an output: the largest of the picture's shape."""
    if WIDTH * height <= HEIGHT * width:
        return WIDTH * height // HEIGHT, height
    return width, HEIGHT * width // WIDTH


def check_sharp(game, size, whole, what):
    """The window has the size; the picture fills its height (or width), centred, black
    around, and shows what `whole` (the same screen at a whole-number scale) shows: the
    middle of every picture pixel has its colour."""
    wait_for("the window to be %d x %d" % size, lambda: game.geometry() == size, timeout=10)
    width, height = sharp_size(*size)

    def filled():
        shot = game.grab()
        row, column = shot.height // 2, shot.width // 2
        xs = [x for x in range(shot.width) if shot.at(x, row) != BLACK]
        ys = [y for y in range(shot.height) if shot.at(column, y) != BLACK]
        if xs and ys and xs[-1] - xs[0] + 1 == width and ys[-1] - ys[0] + 1 == height:
            return shot, xs[0], ys[0]
        return None
    shot, left, top = wait_for("the picture at %d x %d" % (width, height), filled, timeout=10)
    check(left == (size[0] - width) // 2 and top == (size[1] - height) // 2,
          "%s: the picture fills %d x %d, centred (at %d, %d)" % (what, width, height, left, top))
    if left > 0:
        check(shot.at(left - 1, height // 2) == BLACK, "%s: black around the picture" % what)
    samples = [(x, y) for y in range(100, 330, 3) for x in range(10, 294, 3)]
    same = sum(1 for x, y in samples
               if shot.at(left + (2 * x + 1) * width // (2 * WIDTH),
                          top + (2 * y + 1) * height // (2 * HEIGHT)) == whole.at(x, y))
    check(same >= 0.95 * len(samples), "%s: the picture's pixels keep their colours (%d of %d)"
          % (what, same, len(samples)))


def start_window_manager(display):
    """openbox, for fullscreen: without a window manager nothing answers the request."""
    proc = subprocess.Popen(["openbox", "--sm-disable"], env={**os.environ, "DISPLAY": display},
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    return proc


def stop(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def settings_file(workdir):
    return os.path.join(workdir, "config", "quorvane", "settings.toml")


def write_settings(workdir, text):
    path = settings_file(workdir)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    return path


def read(path):
    with open(path) as f:
        return f.read()


# ---------------------------------------------------------------------------------------

def test_screen(exe, workdir):
    xvfb = Xvfb("1920x1080")
    try:
        with Game(exe, xvfb.display, workdir, fit=True) as game:
            game.open()
            check_placed(game, (608, 728), 2, "no option on 1920 x 1080")
            classes = subprocess.run(["xprop", "-id", game.window, "WM_CLASS"],
                                     env={**os.environ, "DISPLAY": xvfb.display},
                                     capture_output=True, text=True).stdout
            check('"Quorvane", "Quorvane"' in classes,
                  "the window's class is the desktop entry's StartupWMClass (%s)" % classes.strip())
            quit_from_menu(game)

        with Game(exe, xvfb.display, workdir, args=["--scale", "5"]) as game:
            game.open()
            check_placed(game, (608, 728), 2, "--scale 5")
            lines = [l for l in game.stderr().splitlines() if "scale" in l]
            check(len(lines) == 1 and "would not fit the screen" in lines[0]
                  and "scale 2 instead" in lines[0], "one line says the scale was lowered (%r)" % lines)

            # Resized by hand: the largest whole scale that fits, centred, black around.
            # (On the screen, where its pixels can be read.)
            game.xdotool("windowmove", "--sync", game.window, "0", "0")
            for size, scale in (((400, 1000), 1), ((1500, 900), 2), ((700, 800), 2)):
                game.xdotool("windowsize", "--sync", game.window, str(size[0]), str(size[1]))
                check_placed(game, size, scale, "resized to %d x %d" % size)
            quit_from_menu(game)

        wm = start_window_manager(xvfb.display)
        try:
            with Game(exe, xvfb.display, workdir, fit=True) as game:
                game.open()
                menu = check_placed(game, (608, 728), 2, "with a window manager")
                for keys, name in ((("F11",), "F11"), (("alt+Return",), "Alt+Enter")):
                    game.key(*keys)
                    check_sharp(game, (1920, 1080), menu, name + " fills the screen, sharp")
                    game.key(*keys)
                    check_placed(game, (608, 728), 2, name + " again gives the window back")
                check("fullscreen = false" in read(settings_file(workdir)),
                      "fullscreen is saved as it changes")
                check(not in_battle(Picture(game.grab(), 0, 0, 2)),
                      "neither key is a game key: still on the menu")
                game.key("F11")
                check_sharp(game, (1920, 1080), menu, "fullscreen once more")
                quit_from_menu(game)
            check("fullscreen = true" in read(settings_file(workdir)), "fullscreen is saved")
            with Game(exe, xvfb.display, workdir, fit=True) as game:
                game.open()
                check_sharp(game, (1920, 1080), menu, "the next start, fullscreen as left")
                game.key("F11")
                check_placed(game, (608, 728), 2, "and back to the window")
                quit_from_menu(game)
            # The whole-number fit, asked for: the old black frame around scale 2.
            path = settings_file(workdir)
            write_settings(workdir, read(path) + '\n[window]\nfit = "whole"\n'
                           if "[window]" not in read(path) else
                           read(path).replace("[window]", '[window]\nfit = "whole"', 1))
            with Game(exe, xvfb.display, workdir, fit=True) as game:
                game.open()
                check_placed(game, (608, 728), 2, 'a window with fit = "whole"')
                game.key("F11")
                check_placed(game, (1920, 1080), 2, 'fullscreen with fit = "whole"')
                game.key("F11")
                quit_from_menu(game)
        finally:
            stop(wm)
    finally:
        xvfb.close()


NOTICE_EDGE = (255, 200, 0)


def notice_band(shot):
    """How many pixels of the notice band's gold edge the picture's 16th row from the foot
    holds (the band takes the last 16 rows)."""
    return shot.count(0, HEIGHT - 16, WIDTH - 1, HEIGHT - 16, NOTICE_EDGE)


def player2_right(picture):
    """The right edge of player 2's figure in arena row 17, cells 16 and 17: the last column
    of non-background pixels; 256 when the figure has left both cells."""
    for x in range(303 - 16, 255, -1):
        if any(picture.at(x, y) != BACKGROUND
               for y in range(ARENA_TOP + 17 * 16 + 1, ARENA_TOP + 18 * 16 - 1)):
            return x
    return 256


def test_keys(exe, workdir):
    xvfb = Xvfb()
    try:
        path = write_settings(workdir, "[keys.player1]\nright = \"J\"\n\n"
                                       "[keys.player2]\nleft = \"T\"\n")
        with Game(exe, xvfb.display, workdir) as game:
            game.open()
            lines = [l for l in game.stderr().splitlines() if "keys." in l]
            check(lines == ['quorvane: settings: keys.player2.left = "T": that key is player 1\'s '
                            'up; player 2 keeps Left for left'],
                  "the clashing binding is refused with one line (%r)" % lines)
            wait_for("the menu", lambda: framed_entry(game.grab()) == MENU_START)
            game.key("Return")
            wait_for("the arena", lambda: in_battle(game.grab()))

            start_x = figure_left(game.grab())
            game.keydown("h")
            time.sleep(0.6)
            game.keyup("h")
            check(abs(figure_left(game.grab()) - start_x) <= 1, "H no longer walks player 1")
            game.keydown("j")
            try:
                wait_for("player 1 to walk right on J",
                         lambda: figure_left(game.grab()) >= start_x + 8, timeout=5)
            finally:
                game.keyup("j")
            check(True, "J, rebound in the settings, walks player 1 right")

            right = player2_right(game.grab())
            game.keydown("Left")
            try:
                wait_for("player 2 to walk left", lambda: player2_right(game.grab()) <= right - 8,
                         timeout=5)
            finally:
                game.keyup("Left")
            check(True, "the refused binding's default, Left, still walks player 2")

            game.key("m")
            time.sleep(0.3)
            check(in_battle(game.grab()) and "mute = true" in read(path),
                  "M mutes, is remembered, and is no game key")
            # Said on the picture: a band over the outer wall's row at its foot, for a while.
            wait_for("the mute's notice", lambda: notice_band(game.grab()) == WIDTH)
            check(True, "the mute is said in a band at the picture's foot")
            wait_for("the notice to go", lambda: notice_band(game.grab()) == 0, timeout=3)
            check(True, "which goes after its few seconds")
            game.key("m")

            # The main row's =: player 2's bomb, flames about three seconds later.
            dropped = game.grab()
            game.keydown("equal")
            t0 = time.monotonic()
            time.sleep(0.15)
            game.keyup("equal")
            wait_for("flames by player 2",
                     lambda: game.grab().differ(dropped, 200, ARENA_TOP + 200, 303, ARENA_TOP + 303)
                     > 300, timeout=8, interval=0.02)
            blast = time.monotonic() - t0
            check(2.5 <= blast <= 5.0, "= drops player 2's bomb, bursting %.2f s later" % blast)

            # Another window takes the focus: the battle pauses, as with Esc.
            before = game.grab()
            root = subprocess.run(["xwininfo", "-root"], env={**os.environ, "DISPLAY": xvfb.display},
                                  capture_output=True, text=True).stdout
            root_id = next(l.split()[3] for l in root.splitlines() if "Window id:" in l)
            game.xdotool("windowfocus", root_id)
            wait_for("the pause band", lambda: game.grab().differ(before, 0, 165, 303, 194)
                     > 304 * 30 // 3, timeout=5)
            check(True, "a battle pauses when the window loses the focus")
            game.xdotool("windowfocus", game.window)
            game.key("Escape")  # still paused: Esc does nothing here
            game.key("F10")
            wait_for("the menu", lambda: framed_entry(game.grab()) == MENU_START)
            quit_from_menu(game)
    finally:
        xvfb.close()


class Pad:
    """The virtual pad inside the game (pad_shim), driven through its FIFO."""
    A, B, BACK, START, UP, DOWN, LEFT, RIGHT = 0, 1, 4, 6, 11, 12, 13, 14
    LEFTX = 0

    def __init__(self, path):
        os.mkfifo(path)
        self.fd = os.open(path, os.O_RDWR)

    def send(self, line):
        os.write(self.fd, (line + "\n").encode())
        time.sleep(0.1)

    def press(self, button):
        self.send("button %d 1" % button)
        self.send("button %d 0" % button)

    def close(self):
        os.close(self.fd)


def test_pad(exe, workdir):
    if not os.path.exists(PAD_SHIM):
        raise Failure("the pad shim is not built (QUORVANE_PAD_SHIM=%r)" % PAD_SHIM)
    xvfb = Xvfb()
    fifo = os.path.join(workdir, "pad")
    pad = Pad(fifo)
    env = {"LD_PRELOAD": PAD_SHIM, "QUORVANE_TEST_PAD": fifo,
           "ASAN_OPTIONS": ASAN + ":verify_asan_link_order=0"}
    try:
        with Game(exe, xvfb.display, workdir, env=env) as game:
            game.open()
            wait_for("the menu", lambda: framed_entry(game.grab()) == MENU_START)
            pad.send("plug Test Pad")
            wait_for("the pad", lambda: "plays for player 1" in game.stderr())
            check(True, "a pad plugged in plays for player 1")
            pad.press(Pad.DOWN)
            wait_for("COMPUTER", lambda: framed_entry(game.grab()) == MENU_COMPUTER)
            pad.press(Pad.UP)
            wait_for("START", lambda: framed_entry(game.grab()) == MENU_START)
            check(True, "on the menu the d-pad moves the selection")
            pad.press(Pad.START)
            wait_for("the arena", lambda: in_battle(game.grab()))
            check(True, "Start takes the menu's entry: a battle")

            start_x = figure_left(game.grab())
            pad.send("button %d 1" % Pad.RIGHT)
            try:
                moved = wait_for("player 1 to walk right",
                                 lambda: (lambda x: x if x >= start_x + 8 else None)(
                                     figure_left(game.grab())), timeout=5)
            finally:
                pad.send("button %d 0" % Pad.RIGHT)
            check(True, "the d-pad walks player 1 (left edge %d -> %d)" % (start_x, moved))
            time.sleep(0.3)
            here = figure_left(game.grab())
            pad.send("axis %d -30000" % Pad.LEFTX)
            try:
                wait_for("player 1 to walk back", lambda: figure_left(game.grab()) <= here - 6,
                         timeout=5)
            finally:
                pad.send("axis %d 0" % Pad.LEFTX)
            check(True, "the stick walks player 1")

            before = game.grab()
            pad.press(Pad.BACK)
            wait_for("the pause band", lambda: game.grab().differ(before, 0, 165, 303, 194)
                     > 304 * 30 // 3)
            check(True, "Back pauses")
            pad.press(Pad.START)
            wait_for("the band to go", lambda: game.grab().differ(before, 0, 165, 303, 194) < 300)
            check(True, "Start resumes")

            # Pulled out while walking: the player stops and the battle pauses.
            time.sleep(0.3)
            here = figure_left(game.grab())
            before = game.grab()
            pad.send("button %d 1" % Pad.RIGHT)
            wait_for("player 1 to walk", lambda: figure_left(game.grab()) > here, timeout=5)
            pad.send("unplug")
            wait_for("the pause band", lambda: game.grab().differ(before, 0, 165, 303, 194)
                     > 304 * 30 // 3, timeout=5)
            check(True, "a pad pulled out mid-battle pauses it")
            game.key("Return")
            wait_for("the band to go", lambda: game.grab().differ(before, 0, 165, 303, 194) < 600)
            stopped = figure_left(game.grab())
            time.sleep(0.6)
            check(figure_left(game.grab()) == stopped,
                  "and lets go of what it held: player 1 stands still after resuming")

            pad.send("plug Test Pad")
            wait_for("the pad again", lambda: game.stderr().count("plays for player 1") == 2)
            dropped = game.grab()
            pad.send("button %d 1" % Pad.A)
            t0 = time.monotonic()
            time.sleep(0.15)
            pad.send("button %d 0" % Pad.A)
            wait_for("flames", lambda: game.grab().differ(dropped, 0, ARENA_TOP, 303, ARENA_TOP + 303)
                     > 600, timeout=8, interval=0.02)
            blast = time.monotonic() - t0
            check(2.5 <= blast <= 5.0, "plugged in again, A drops a bomb (flames %.2f s later)" % blast)
            game.key("Escape", "F10")
            wait_for("the menu", lambda: framed_entry(game.grab()) == MENU_START)
            quit_from_menu(game)
    finally:
        pad.close()
        xvfb.close()


def test_settings(exe, workdir):
    xvfb = Xvfb()
    try:
        broken = "# mine\n[window]\nscale = 1\nfullscreen = \n"
        path = write_settings(workdir, broken)
        with Game(exe, xvfb.display, workdir, fit=True) as game:
            game.open()
            wait_for("the menu", lambda: framed_entry(Picture(game.grab(), 0, 0, 2)) == MENU_START)
            lines = [l for l in game.stderr().splitlines() if "settings.toml" in l]
            check(len(lines) == 1 and lines[0].startswith("quorvane: " + path + ":4: ")
                  and "left as it is" in lines[0],
                  "a broken settings file is reported once, with its line (%r)" % lines)
            check(game.geometry() == (608, 728), "and the game plays with the defaults")
            game.key("m")
            game.key("Return")
            wait_for("the arena", lambda: in_battle(Picture(game.grab(), 0, 0, 2)))
            check(True, "a battle starts")
            game.key("Escape", "F10")
            wait_for("the menu", lambda: framed_entry(Picture(game.grab(), 0, 0, 2)) == MENU_START)
            quit_from_menu(game)
        check(read(path) == broken, "the broken file is never written, not even for M")
        check(len([l for l in game.stderr().splitlines() if "settings" in l]) == 1,
              "and is told of once")

        os.remove(path)
        with Game(exe, xvfb.display, workdir, args=["--scale", "1"]) as game:
            game.open()
            check(game.geometry() == (304, 364), "--scale 1")
            quit_from_menu(game)
        check("scale = 1" in read(path), "the scale asked for is saved")
        with Game(exe, xvfb.display, workdir, fit=True) as game:
            game.open()
            check(game.geometry() == (304, 364), "the next start remembers scale 1 (2 would fit)")
            game.xdotool("windowsize", "--sync", game.window, "700", "800")
            wait_for("the scale saved", lambda: "scale = 2" in read(path), timeout=5)
            check(True, "a window resized to the next scale is saved")
            quit_from_menu(game)
        with Game(exe, xvfb.display, workdir, fit=True) as game:
            game.open()
            check(game.geometry() == (608, 728), "the next start remembers scale 2")
            quit_from_menu(game)
    finally:
        xvfb.close()


def main():
    modes = {"screen": test_screen, "keys": test_keys, "pad": test_pad, "settings": test_settings}
    if len(sys.argv) == 3 and sys.argv[1] == "screen" and not shutil.which("openbox"):
        print("missing tool: openbox", file=sys.stderr)
        return 1
    return run_mode(__doc__, modes, ("xdotool", "xwininfo", "import"), "quorvane-e2e-play-")


if __name__ == "__main__":
    sys.exit(main())
