#!/usr/bin/env python3
"""The real quorvane under a virtual X display, driven with xdotool and read off the screen.

  e2e_game.py cli   EXE   the command line and a missing display (no X server needed)
  e2e_game.py play  EXE   a whole visit: menu, help, a battle, a bomb, pause, menu, exit
  e2e_game.py quiet EXE   no sound device, or no folder for the sounds: the user is told
                          once, in a box the game goes on behind, also when standard error
                          is a pipe nobody reads; the box ends with the game
  e2e_game.py stop  EXE   SIGTERM, SIGINT and SIGHUP end the program like the menu's exit;
                          --scale 2
  e2e_game.py late  EXE   ticks that run late (--scale 8, software renderer) still let Esc
                          and SIGTERM through at once
  e2e_game.py language EXE  the menu and help in the locale's language (English for
                          en_US.UTF-8, Russian for C) or the settings' one, pixel for pixel
                          as the pictures in assets/pictures

Every wait polls with a deadline; nothing waits for ever. Exits 77 (skipped) when there is
no Xvfb, 0 when every check passed, 1 otherwise.
"""

import codecs
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
TITLE = r"^Quorvane v\.1\.1$"

# Colours and places of the pictures.
FRAME = (127, 0, 0)  # the main menu's selection frame (`glavramka`)
WALL = (168, 168, 168)
BACKGROUND = (52, 108, 108)
ARENA_TOP = 30

# Sanitizer builds: the desktop libraries keep some memory to the end; that is theirs.
ASAN = "detect_leaks=0:" + os.environ.get("ASAN_OPTIONS", "")
# The game speaks the locale's language: each run names its own, whatever the machine's.
# Russian by default (the game's own, as with no locale at all); runs that read the English
# words of the caption or a box pass ENGLISH.
RUSSIAN = {"LANG": "C"}
ENGLISH = {"LANG": "en_US.UTF-8"}


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)
    print("ok:", message, flush=True)


# Every wait is for something that must come; on a loaded machine (a build beside the tests,
# a nice'd run) the game and the screen grabs can be several times slower, so each bound gets
# this much room. A wait that is met returns at once, so the room costs nothing then.
WAIT_ROOM = 3


def wait_for(what, predicate, timeout=10.0, interval=0.05):
    """Polls predicate until it gives something true; that is returned."""
    deadline = time.monotonic() + timeout * WAIT_ROOM
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(interval)


class Xvfb:
    def __init__(self, size="1024x768"):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size + "x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            ready, _, _ = select.select([read_end], [], [], max(left, 0))
            if not ready:
                self.close()
                raise Failure("Xvfb did not start")
            chunk = os.read(read_end, 16)
            if not chunk:
                self.close()
                raise Failure("Xvfb ended at start")
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class Game:
    """One run of quorvane on a display."""

    def __init__(self, exe, display, workdir, args=(), env=None, output=None, preexec=None,
                 fit=False):
        """output: a descriptor for the game's standard output and error, in place of
        /dev/null and a file; preexec: run in the game's process before it starts. The
        settings live in workdir/config. Without a --scale the window opens at scale 1,
        unless fit: then at the scale the game chooses."""
        self.display = display
        self.stderr_path = os.path.join(workdir, "stderr-%d.txt" % time.monotonic_ns())
        if not fit and not any(a in ("--scale", "-s") or a.startswith("--scale=") for a in args):
            args = ["--scale", "1", *args]
        full_env = dict(os.environ)
        full_env.update({"DISPLAY": display, "ASAN_OPTIONS": ASAN,
                         "SDL_AUDIODRIVER": "dummy", "QUORVANE_UPDATE_HOST": "",
                         "TMPDIR": workdir, "XDG_DATA_HOME": os.path.join(workdir, "data"),
                         "XDG_CONFIG_HOME": os.path.join(workdir, "config")})
        full_env.pop("WAYLAND_DISPLAY", None)
        for name in ("LC_ALL", "LC_MESSAGES"):
            full_env.pop(name, None)
        full_env.update(RUSSIAN)
        full_env.update(env or {})
        self.stderr_file = open(self.stderr_path, "w")
        self.proc = subprocess.Popen([exe, *args], env=full_env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL if output is None else output,
                                     stderr=self.stderr_file if output is None else output,
                                     preexec_fn=preexec)
        self.window = None

    def stderr(self):
        with open(self.stderr_path, errors="replace") as f:
            return f.read()

    def xdotool(self, *args, timeout=10):
        result = subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": self.display},
                                capture_output=True, text=True, timeout=timeout)
        return result.stdout.strip() if result.returncode == 0 else None

    def top_windows(self):
        """The names of the top-level windows, by id (xdotool's name search misses windows
        without a class, such as SDL's message boxes)."""
        result = subprocess.run(["xwininfo", "-root", "-children"],
                                env={**os.environ, "DISPLAY": self.display},
                                capture_output=True, text=True, timeout=10)
        windows = {}
        for line in result.stdout.splitlines():
            parts = line.strip().split(" ", 1)
            if len(parts) == 2 and parts[0].startswith("0x") and parts[1].startswith('"'):
                windows[parts[0]] = parts[1][1:parts[1].index('"', 1)]
        return windows

    def find_box(self, text, timeout=30):
        def search():
            if self.proc.poll() is not None:
                raise Failure("quorvane ended early with %s: %s" % (self.proc.returncode, self.stderr()))
            return next((w for w, name in self.top_windows().items() if text in name), None)
        return wait_for("a box named *%s*" % text, search, timeout)

    def find_box_named(self, caption, timeout=30):
        """A top-level window whose _NET_WM_NAME (UTF-8) is the caption: a box whose name
        xwininfo cannot print as it is."""
        def search():
            if self.proc is not None and self.proc.poll() is not None:
                raise Failure("quorvane ended early with %s: %s" % (self.proc.returncode, self.stderr()))
            result = subprocess.run(["xwininfo", "-root", "-children"],
                                    env={**os.environ, "DISPLAY": self.display},
                                    capture_output=True, text=True, timeout=10)
            for line in result.stdout.splitlines():
                window = line.strip().split(" ", 1)[0]
                if window.startswith("0x"):
                    name = window_property(self.display, window, "_NET_WM_NAME")
                    if name and name[1].decode("utf-8", "replace") == caption:
                        return window
            return None
        return wait_for("a box named %s" % caption, search, timeout)

    def find_window(self, name=TITLE, timeout=30):
        def search():
            if self.proc.poll() is not None:
                raise Failure("quorvane ended early with %s: %s" % (self.proc.returncode, self.stderr()))
            found = self.xdotool("search", "--onlyvisible", "--name", name)
            return found.split()[0] if found else None
        return wait_for("a window named " + name, search, timeout)

    def open(self):
        self.window = self.find_window()
        # No window manager: give the window the keyboard and put the pointer on it.
        self.xdotool("windowfocus", self.window)
        self.xdotool("mousemove", "--window", self.window, "10", "10")
        return self.window

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", *keys)

    def keydown(self, key):
        self.xdotool("keydown", key)

    def keyup(self, key):
        self.xdotool("keyup", key)

    def geometry(self):
        out = self.xdotool("getwindowgeometry", "--shell", self.window) or ""
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0))

    def grab(self, crop=None):
        """The window's pixels, or those of the rectangle crop = (x, y, width, height)."""
        area = ["-crop", "%dx%d+%d+%d" % (crop[2], crop[3], crop[0], crop[1])] if crop else []
        result = subprocess.run(["import", "-window", self.window, *area, "-depth", "8", "ppm:-"],
                                env={**os.environ, "DISPLAY": self.display},
                                capture_output=True, timeout=20)
        if result.returncode != 0:
            raise Failure("import failed: " + result.stderr.decode(errors="replace"))
        return Shot(result.stdout)

    def wait_exit(self, timeout=15):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("quorvane did not end")

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.stderr_file.close()

    # `with game:` closes the game at the end and, when a check failed, shows what it said
    # on standard error.
    def __enter__(self):
        return self

    def __exit__(self, kind, error, trace):
        if kind is not None and issubclass(kind, Failure):
            print(self.stderr(), file=sys.stderr)
        self.close()
        return False


class Shot:
    def __init__(self, ppm):
        # P6 <w> <h> <max> then the pixels.
        fields = []
        pos = 0
        while len(fields) < 4:
            while ppm[pos:pos + 1].isspace():
                pos += 1
            if ppm[pos:pos + 1] == b"#":
                pos = ppm.index(b"\n", pos)
                continue
            start = pos
            while not ppm[pos:pos + 1].isspace():
                pos += 1
            fields.append(ppm[start:pos])
        if fields[0] != b"P6" or fields[3] != b"255":
            raise Failure("unexpected picture format")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.data = ppm[pos + 1:]

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def count(self, x0, y0, x1, y1, colour):
        """Pixels of the colour in the rectangle, corners included."""
        return sum(1 for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)
                   if self.at(x, y) == colour)

    def differ(self, other, x0, y0, x1, y1):
        """Pixels of the rectangle that differ between the two shots; rows that are equal
        as a whole are skipped at once, which keeps a poll quick."""
        changed = 0
        for y in range(y0, y1 + 1):
            start = (y * self.width + x0) * 3
            end = (y * self.width + x1 + 1) * 3
            a, b = self.data[start:end], other.data[start:end]
            if a != b:
                changed += sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])
        return changed


# The main menu's entries from the top, numbered as framed_entry gives them.
MENU_START, MENU_COMPUTER, MENU_ONLINE, MENU_REPLAYS, MENU_OPTIONS, MENU_HELP, MENU_EXIT = range(1, 8)
MENU_ENTRIES = (MENU_START, MENU_COMPUTER, MENU_ONLINE, MENU_REPLAYS, MENU_OPTIONS, MENU_HELP,
                MENU_EXIT)
# Where the frame stands round an entry: 146 x 26, 26 rows from one entry to the next, and a
# band of 16 rows for the computer's level between COMPUTER and ONLINE.
FRAME_LEFT, FRAME_WIDTH, FRAME_HEIGHT = 78, 146, 26
# The band under COMPUTER where the menu writes the computer's level: rows 149 to 164.
LEVEL_BAND = (0, 149, 303, 164)


def frame_rectangle(entry):
    """The rectangle (x0, y0, x1, y1), corners included, that the frame covers on the entry."""
    top = 97 + 26 * (entry - 1) + (16 if entry > MENU_COMPUTER else 0)
    return FRAME_LEFT, top, FRAME_LEFT + FRAME_WIDTH - 1, top + FRAME_HEIGHT - 1


def frame_on_entry(shot, entry):
    """How much of the selection frame lies on the menu's entry."""
    return shot.count(*frame_rectangle(entry), FRAME)


def framed_entry(shot):
    """The entry in the frame, 0 when no one entry clearly is."""
    counts = [frame_on_entry(shot, e) for e in MENU_ENTRIES]
    best = max(range(len(counts)), key=lambda i: counts[i])
    others = sum(counts) - counts[best]
    if counts[best] >= 60 and others * 4 < counts[best]:
        return MENU_ENTRIES[best]
    return 0


def wait_entry(game, entry, what):
    wait_for(what, lambda: framed_entry(game.grab()) == entry)
    check(True, what)


def menu_moves(to, start=MENU_START):
    """The arrow keys that take the menu's frame from the entry start to the entry to."""
    return ["Down"] * (to - start) if to >= start else ["Up"] * (start - to)


def choose_entry(game, entry, start=MENU_START):
    """Enter on the menu's entry, the frame on the entry start before."""
    game.key(*menu_moves(entry, start), "Return")


def quit_from_menu(game, what="EXIT ends the program with status 0"):
    """EXIT from the menu, wherever the frame is (the arrows stop at the last entry): the
    program ends with status 0."""
    choose_entry(game, MENU_EXIT)
    check(game.wait_exit() == 0, what)


def figure_left(shot):
    """The left edge of player 1's figure in arena row 1, cells 1 and 2 (the start cell and
    the cleared cell beside it): the first column of non-background pixels, 48 when the
    figure has left both cells."""
    for x in range(16, 48):
        if any(shot.at(x, y) != BACKGROUND for y in range(ARENA_TOP + 17, ARENA_TOP + 31)):
            return x
    return 48


def in_battle(shot):
    ring = shot.count(0, ARENA_TOP, 303, ARENA_TOP + 15, WALL)
    return ring > 304 * 16 // 4


def clock_box(shot):
    return bytes(b for y in range(4, 22) for x in range(130, 190) for b in shot.at(x, y))


def white_in_clock(shot):
    return sum(1 for y in range(4, 22) for x in range(130, 190) if min(shot.at(x, y)) >= 240)


def audio_peak(path, start=0):
    """The loudest 16-bit sample in the raw file from byte start on."""
    if not os.path.exists(path):
        return 0, 0
    with open(path, "rb") as f:
        f.seek(start)
        data = f.read()
    data = data[:len(data) // 2 * 2]
    peak = 0
    for i in range(0, len(data), 2):
        v = int.from_bytes(data[i:i + 2], "little", signed=True)
        if abs(v) > peak:
            peak = abs(v)
    return peak, len(data)


# ---------------------------------------------------------------------------------------

PICTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets",
                        "pictures")


def read_bmp(name):
    """A picture of assets/pictures as (width, height, rows of (r, g, b) from the top): the
    uncompressed 8-bit (palette) and 24-bit bitmaps the generator writes."""
    with open(os.path.join(PICTURES, name + ".bmp"), "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise Failure(name + ": not a bitmap")
    offset = int.from_bytes(data[10:14], "little")
    header = int.from_bytes(data[14:18], "little")
    width = int.from_bytes(data[18:22], "little", signed=True)
    height = int.from_bytes(data[22:26], "little", signed=True)
    bits = int.from_bytes(data[28:30], "little")
    compression = int.from_bytes(data[30:34], "little")
    if compression != 0 or bits not in (8, 24) or width <= 0 or height == 0:
        raise Failure("%s: %d bits, compression %d: not read here" % (name, bits, compression))
    palette = []
    if bits == 8:
        colours = int.from_bytes(data[46:50], "little") or 256
        at = 14 + header
        palette = [(data[at + 4 * i + 2], data[at + 4 * i + 1], data[at + 4 * i])
                   for i in range(colours)]
    stride = (width * bits // 8 + 3) // 4 * 4
    rows = []
    for stored in range(abs(height)):
        start = offset + stored * stride
        if bits == 8:
            row = [palette[i] for i in data[start:start + width]]
        else:
            row = [(data[start + 3 * x + 2], data[start + 3 * x + 1], data[start + 3 * x])
                   for x in range(width)]
        rows.append(row)
    if height > 0:
        rows.reverse()  # stored bottom-up
    return width, abs(height), rows


def differs_from_picture(shot, picture, *leave_out):
    """How many pixels of the shot differ from the picture, laid at the window's corner,
    leaving out the rectangles of leave_out, each (x0, y0, x1, y1), corners included."""
    width, height, rows = picture
    changed = 0
    for y in range(height):
        for x in range(width):
            if any(r[0] <= x <= r[2] and r[1] <= y <= r[3] for r in leave_out):
                continue
            if shot.at(x, y) != rows[y][x]:
                changed += 1
    return changed


def test_language(exe, workdir):
    xvfb = Xvfb()
    # The page draws the frame round START and the computer's level in its band; everything
    # else is the picture.
    drawn_over = (frame_rectangle(MENU_START), LEVEL_BAND)
    pictures = {name: read_bmp(name) for name in ("glavnoe", "glavnoe_en", "help", "help_en")}
    try:
        cases = (
            # No settings file: the locale decides; C is the game's own language.
            ("LANG=en_US.UTF-8", {"LANG": "en_US.UTF-8"}, None, "_en"),
            ("LANG=C", {"LANG": "C"}, None, ""),
            # The settings' language comes before the locale's.
            ("LANG=en_US.UTF-8, language = \"ru\"", {"LANG": "en_US.UTF-8"},
             '[game]\nlanguage = "ru"\n', ""),
            ("LANG=C, language = \"en\"", {"LANG": "C"}, '[game]\nlanguage = "en"\n', "_en"),
        )
        for number, (what, locale, settings, suffix) in enumerate(cases):
            home = os.path.join(workdir, "run%d" % number)
            os.makedirs(os.path.join(home, "config", "quorvane"))
            if settings is not None:
                with open(os.path.join(home, "config", "quorvane", "settings.toml"), "w") as f:
                    f.write(settings)
            game = Game(exe, xvfb.display, home,
                        env={"LC_ALL": "", "LC_MESSAGES": "", **locale})
            with game:
                game.open()
                wait_entry(game, MENU_START, "%s: the menu with START framed" % what)
                menu = pictures["glavnoe" + suffix]
                other = pictures["glavnoe" + ("" if suffix else "_en")]
                shot = wait_for("the whole menu", lambda: (lambda s: s if differs_from_picture(
                    s, menu, *drawn_over) == 0 else None)(game.grab()))
                check(differs_from_picture(shot, other, *drawn_over) > 100,
                      "%s: the menu is glavnoe%s.bmp pixel for pixel, not the other one"
                      % (what, suffix))
                game.key(*menu_moves(MENU_HELP))
                wait_entry(game, MENU_HELP, "%s: Down frames HELP" % what)
                game.key("Return")
                help_picture = pictures["help" + suffix]
                wait_for("the help picture", lambda: differs_from_picture(
                    game.grab(), help_picture) == 0)
                check(True, "%s: the help is help%s.bmp pixel for pixel" % (what, suffix))
                game.key("Escape")
                wait_entry(game, MENU_HELP, "%s: Esc returns to the menu" % what)
                quit_from_menu(game, "%s: EXIT ends the program" % what)
    finally:
        xvfb.close()


def test_cli(exe, workdir):
    def run(args, env_drop=(), timeout=20):
        env = {k: v for k, v in os.environ.items() if k not in env_drop}
        env["ASAN_OPTIONS"] = ASAN
        env["XDG_CONFIG_HOME"] = os.path.join(workdir, "config")  # never the user's settings
        return subprocess.run([exe, *args], env=env, capture_output=True, text=True,
                              timeout=timeout, stdin=subprocess.DEVNULL)

    r = run(["--help"])
    check(r.returncode == 0 and "--scale" in r.stdout and r.stderr == "", "--help: usage on stdout, 0")
    r = run(["--version"])
    check(r.returncode == 0 and "v.1.1" in r.stdout, "--version: the version, 0")
    for bad in (["--scale", "0"], ["--scale", "9"], ["--scale"], ["--frobnicate"], ["x"]):
        r = run(bad)
        check(r.returncode == 2 and "Usage:" in r.stderr and r.stdout == "",
              "bad arguments %s: usage on stderr, 2" % bad)
    r = run(["--help"])
    check("--tell" not in r.stdout and "--ask" not in r.stdout,
          "--help does not show the hidden arguments")
    # The message box process on its own: without a display, or with a garbled message, no
    # box and status 2.
    nodisplay = ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")
    for payload, what in ((b"Quorvane v.1.1: sound\0No sound.", "without a display"),
                          (b"no separator", "a garbled message")):
        r = subprocess.run([exe, "--tell"], input=payload, capture_output=True, timeout=20,
                           env={**{k: v for k, v in os.environ.items() if k not in nodisplay},
                                "ASAN_OPTIONS": ASAN})
        check(r.returncode == 2, "--tell %s: status 2 (%d)" % (what, r.returncode))
    r = run([], env_drop=("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"))
    lines = [l for l in r.stderr.splitlines() if l.strip()]
    check(r.returncode != 0 and len(lines) == 1 and "display" in lines[0],
          "no display: one line on stderr and a failure status (%r)" % r.stderr)
    # A display that does not answer: SDL would fall back to drawing into memory, and the
    # program would run unseen for ever; it must refuse instead.
    os.environ["DISPLAY"], saved = ":999", os.environ.get("DISPLAY")
    os.environ["XDG_RUNTIME_DIR"], saved_runtime = workdir, os.environ.get("XDG_RUNTIME_DIR")
    try:
        r = run([], env_drop=("WAYLAND_DISPLAY", "SDL_VIDEODRIVER"))
    finally:
        for name, value in (("DISPLAY", saved), ("XDG_RUNTIME_DIR", saved_runtime)):
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
    check(r.returncode != 0 and "display" in r.stderr,
          "a display that does not answer: a failure status (%r)" % r.stderr)


def test_play(exe, workdir):
    xvfb = Xvfb()
    audio = os.path.join(workdir, "audio.raw")
    game = Game(exe, xvfb.display, workdir,
                env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": audio})
    try:
        with game:
            game.open()
            check(game.geometry() == (304, 364), "the window's client area is 304 x 364")
            wait_entry(game, MENU_START, "the menu with START framed")
            game.key("Up")
            time.sleep(0.2)
            check(framed_entry(game.grab()) == MENU_START, "Up at START stays there")
            for entry in MENU_ENTRIES[1:]:
                game.key("Down")
                wait_entry(game, entry, "Down frames entry %d" % entry)
            game.key("Down")
            time.sleep(0.2)
            check(framed_entry(game.grab()) == MENU_EXIT, "Down at EXIT stays there")
            game.key("Escape")
            time.sleep(0.2)
            check(framed_entry(game.grab()) == MENU_EXIT and game.proc.poll() is None,
                  "Esc on the menu does nothing")
            game.key("Up")
            wait_entry(game, MENU_HELP, "Up frames HELP")

            menu = game.grab()
            game.key("Return")
            wait_for("the help picture", lambda: framed_entry(game.grab()) == 0
                     and game.grab().differ(menu, 0, 0, 303, 363) > 5000)
            check(True, "Enter on HELP shows the help picture")
            game.key("Escape")
            wait_entry(game, MENU_HELP, "Esc on help returns to the menu, HELP framed")
            game.key(*menu_moves(MENU_START, MENU_HELP))
            wait_entry(game, MENU_START, "Up frames START")

            # A battle.
            game.key("Return")
            shot = wait_for("the arena", lambda: (lambda s: s if in_battle(s) else None)(game.grab()))
            check(True, "Enter on START starts a battle: the ring of walls")
            check(white_in_clock(shot) >= 8, "the clock is drawn in the header")
            first = clock_box(shot)
            wait_for("the clock to count down", lambda: clock_box(game.grab()) != first, timeout=5)
            check(True, "the clock counts down")

            # Player 1 walks right while H is held.
            start_x = figure_left(game.grab())
            check(start_x < 24, "player 1 stands in its corner (left edge x %d)" % start_x)
            game.keydown("h")
            try:
                moved = wait_for("player 1 to walk right",
                                 lambda: (lambda x: x if x >= start_x + 8 else None)(figure_left(game.grab())),
                                 timeout=5)
            finally:
                game.keyup("h")
            check(True, "holding H walks player 1 to the right (left edge x %d -> %d)" % (start_x, moved))

            # Pause and resume.
            before = game.grab()
            game.key("Escape")
            paused = wait_for("the pause band", lambda: (lambda s: s if s.differ(before, 0, 165, 303, 194) > 304 * 30 // 3 else None)(game.grab()))
            check(paused.differ(before, 0, 40, 303, 160) < 200, "Esc shows the pause band over rows 165 to 194 only")
            time.sleep(0.3)
            check(clock_box(game.grab()) == clock_box(paused), "the pause stops the clock")
            game.key("Return")
            wait_for("the band to go", lambda: game.grab().differ(before, 0, 165, 303, 194) < 300)
            check(True, "Enter resumes: the arena is drawn again")

            # A bomb: flames about three seconds later.
            silent_peak, silent_bytes = audio_peak(audio)
            dropped = game.grab()
            # Held for a few ticks, as a finger does: the tick places bombs for a held bomb key.
            game.keydown("q")
            t0 = time.monotonic()
            time.sleep(0.15)
            game.keyup("q")
            wait_for("flames", lambda: game.grab().differ(dropped, 0, ARENA_TOP, 303, ARENA_TOP + 303) > 600,
                     timeout=8, interval=0.02)
            blast = time.monotonic() - t0
            check(2.5 <= blast <= 5.0, "Q drops a bomb that bursts into flames %.2f s later" % blast)

            game.key("Escape")
            wait_for("the pause band after the blast",
                     lambda: game.grab().differ(dropped, 0, 165, 303, 194) > 304 * 30 // 3)
            check(True, "Esc pauses again")
            game.key("F10")
            wait_entry(game, MENU_START, "F10 returns to the menu, START framed")

            check(silent_bytes > 0 and silent_peak == 0, "the sound is silent before the burst")
            peak = wait_for("the explosion's samples", lambda: audio_peak(audio, silent_bytes)[0] > 1000 or None, timeout=5)
            check(True, "the burst is heard: non-silent samples on the disk audio driver")

            quit_from_menu(game)
    finally:
        xvfb.close()


def window_property(display, window, name):
    """A window property as (type, raw bytes), read with xprop in the C locale, where it prints
    every byte outside ASCII as an octal escape; None when the window has no such property."""
    result = subprocess.run(["xprop", "-id", window, name],
                            env={**os.environ, "DISPLAY": display, "LC_ALL": "C"},
                            capture_output=True, text=True, timeout=10)
    match = re.match(r'^%s\((\w+)\) = "(.*)"$' % re.escape(name), result.stdout.strip(), re.S)
    if result.returncode != 0 or not match:
        return None
    return match.group(1), codecs.escape_decode(match.group(2).encode("ascii"))[0]


def compound_text(data):
    """The text of a COMPOUND_TEXT property holding Latin-1 and UTF-8 segments (ESC % G ...
    ESC % @), as the game writes it; any other escape is left in, and reads wrong."""
    text, at = [], 0
    while at < len(data):
        if data.startswith(b"\x1b%G", at) and b"\x1b%@" in data[at:]:
            end = data.index(b"\x1b%@", at)
            text.append(data[at + 3:end].decode("utf-8"))
            at = end + 3
        else:
            text.append(chr(data[at]))
            at += 1
    return "".join(text)


def caption_as_read(display, window):
    """The caption as window managers read it: _NET_WM_NAME (UTF-8), and WM_NAME (Latin-1
    STRING or COMPOUND_TEXT) for those that read only that. Raises Failure when either is
    missing or not of those types."""
    net = window_property(display, window, "_NET_WM_NAME")
    old = window_property(display, window, "WM_NAME")
    if not net or net[0] != "UTF8_STRING":
        raise Failure("_NET_WM_NAME is not UTF8_STRING: %r" % (net,))
    if not old or old[0] not in ("STRING", "COMPOUND_TEXT"):
        raise Failure("WM_NAME is neither STRING nor COMPOUND_TEXT: %r" % (old,))
    name = old[1].decode("latin-1") if old[0] == "STRING" else compound_text(old[1])
    return net[1].decode("utf-8"), name


def window_gone(display, window):
    return subprocess.run(["xwininfo", "-id", window], env={**os.environ, "DISPLAY": display},
                          capture_output=True, timeout=10).returncode != 0


def check_prompt_end(game, what, bound=1.0):
    """Waits for the game's window to go (10 s at most), then checks that the process ends
    within bound seconds of it (generous: a loaded machine, a sanitizer build)."""
    wait_for("the window to go", lambda: window_gone(game.display, game.window))
    gone = time.monotonic()
    status = game.wait_exit()
    taken = time.monotonic() - gone
    check(taken < bound, "%s: the process ends %.2f s after its window (status %d)"
          % (what, taken, status))
    return status


def alive(pid):
    """True while the process runs (a zombie has ended)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def wait_round_over(path, quiet=1.6, timeout=30):
    """Waits until the round is over: in a battle the replay grows every second of the round
    clock, after the round it grows no more."""
    deadline = time.monotonic() + timeout
    size, since = os.path.getsize(path), time.monotonic()
    while time.monotonic() - since < quiet:
        if time.monotonic() > deadline:
            raise Failure("the round did not end")
        time.sleep(0.1)
        if os.path.getsize(path) != size:
            size, since = os.path.getsize(path), time.monotonic()


def group_members(pgid):
    """The live processes (not zombies) of a process group."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if fields[0] != "Z" and int(fields[2]) == pgid:
            found.append(int(entry))
    return found


def box_processes(parent_pid, argument):
    """The game's box processes: its children started with the hidden argument."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                args = f.read().split(b"\0")
        except (OSError, ValueError, IndexError):
            continue
        if ppid == parent_pid and argument.encode() in args:
            found.append(int(entry))
    return found


def test_quiet(exe, workdir):
    xvfb = Xvfb()
    try:
        # No sound device, for a Russian player: the box in Russian, standard error in English.
        game = Game(exe, xvfb.display, workdir, env={"SDL_AUDIODRIVER": "none"})
        with game:
            game.open()
            box = game.find_box_named("Quorvane v.1.1: звук")
            check(True, "no sound device, no locale: a box says so in Russian")
            lines = [l for l in game.stderr().splitlines() if "sound" in l.lower()]
            check(len(lines) == 1 and lines[0].startswith("quorvane: No sound device")
                  and lines[0].endswith("The game goes on without sound."),
                  "and standard error in English (%r)" % lines)
            game.xdotool("key", "--window", box, "Return")
            wait_for("the box to close", lambda: box not in game.top_windows())
            check(True, "Return closes the box")
            game.proc.send_signal(signal.SIGTERM)
            check(game.wait_exit() == 0, "the game ends on SIGTERM")

        # No sound device. The box is news, not a question: the game goes on behind it,
        # drawing and taking keys, as the players would want.
        game = Game(exe, xvfb.display, workdir, env={"SDL_AUDIODRIVER": "none", **ENGLISH})
        with game:
            game.open()
            box = game.find_box("sound")
            check(True, "no sound device: a message box says so")
            check(len(box_processes(game.proc.pid, "--tell")) == 1, "shown by a box process of its own")
            game.xdotool("windowmove", "--sync", box, "0", "600")  # no longer over the menu
            wait_entry(game, MENU_START, "the menu is drawn with the box open")
            game.xdotool("windowfocus", game.window)
            game.key("Down")
            wait_entry(game, MENU_COMPUTER, "the game takes keys while the box is open")
            game.xdotool("windowunmap", "--sync", game.window)
            game.xdotool("windowmap", "--sync", game.window)
            wait_entry(game, MENU_COMPUTER, "the window repaints the menu after being uncovered")
            check(box in game.top_windows(), "the box is still open")
            game.xdotool("key", "--window", box, "Return")
            wait_for("the box to close", lambda: box not in game.top_windows())
            wait_for("the box process to end", lambda: not box_processes(game.proc.pid, "--tell"))
            check(True, "Return closes the box and its process ends")
            game.xdotool("windowfocus", game.window)
            game.key("Up")
            wait_entry(game, MENU_START, "the game goes on after the box")
            lines = [l for l in game.stderr().splitlines() if "sound" in l.lower()]
            check(len(lines) == 1 and lines[0].startswith("quorvane: No sound device")
                  and lines[0].endswith("The game goes on without sound."),
                  "the whole message on one line of standard error (%r)" % lines)
            choose_entry(game, MENU_EXIT)
            status = game.wait_exit()
            check(status == 0, "EXIT ends the program with status 0 (%d)" % status)

        # Standard output and error into a pipe nobody reads any more (`quorvane 2>&1 | true`):
        # the message cannot be written there, and the game plays on all the same.
        read_end, write_end = os.pipe()
        os.close(read_end)
        game = Game(exe, xvfb.display, workdir, env={"SDL_AUDIODRIVER": "none", **ENGLISH},
                    output=write_end)
        os.close(write_end)
        with game:
            game.open()
            box = game.find_box("sound")
            check(True, "standard error closed at its reading end: the box all the same")
            game.xdotool("windowmove", "--sync", box, "0", "600")
            game.xdotool("windowfocus", game.window)
            game.key("Down")
            wait_entry(game, MENU_COMPUTER, "the game takes keys")
            choose_entry(game, MENU_EXIT, MENU_COMPUTER)
            status = check_prompt_end(game, "EXIT with the box open")
            check(status == 0, "EXIT ends the program with status 0 (%d)" % status)

        # A sound driver that is not there, under a long name: a long message, shown in
        # lines that fit the screen; ending the game ends its box too, however it ends.
        missing = "a-sound-driver-that-is-not-there-" * 4
        for sig, status in ((signal.SIGTERM, 0), (signal.SIGHUP, 0),
                            (signal.SIGKILL, -signal.SIGKILL)):
            game = Game(exe, xvfb.display, workdir, env={"SDL_AUDIODRIVER": missing, **ENGLISH})
            with game:
                game.open()
                box = game.find_box("sound")
                boxes = box_processes(game.proc.pid, "--tell")
                check(len(boxes) == 1, "a sound driver that cannot be used: the box")
                group = group_members(boxes[0])
                check(len(group) >= 2, "the box is shown by a process of the box's own (%r)" % group)
                out = game.xdotool("getwindowgeometry", "--shell", box) or ""
                width = int(dict(l.split("=", 1) for l in out.splitlines() if "=" in l).get("WIDTH", 0))
                check(0 < width < 640, "the message is wrapped: the box is %d pixels wide" % width)
                lines = [l for l in game.stderr().splitlines() if "sound" in l.lower()]
                check(len(lines) == 1 and missing in lines[0], "the whole name on standard error")
                game.xdotool("windowmove", "--sync", box, "0", "600")
                wait_entry(game, MENU_START, "the menu is up")
                t0 = time.monotonic()
                game.proc.send_signal(sig)
                check(game.wait_exit(5) == status and time.monotonic() - t0 < 3,
                      "%s with the box open ends the program at once, status %d"
                      % (sig.name, status))
                wait_for("the box to go", lambda: box not in game.top_windows(), timeout=5)
                # The box's window goes as its process closes the display; the process itself
                # may take a moment longer to be gone.
                try:
                    wait_for("the box's processes to end",
                             lambda: not any(alive(p) for p in group), timeout=5)
                    gone = True
                except Failure:
                    gone = False
                check(gone, "and the box's processes with it")
    finally:
        xvfb.close()


def test_stop(exe, workdir):
    xvfb = Xvfb()
    try:
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            game = Game(exe, xvfb.display, workdir)
            try:
                game.open()
                wait_entry(game, MENU_START, "the menu is up")
                time.sleep(0.5)  # the loop is asleep with every timer off
                game.proc.send_signal(sig)
                check(game.wait_exit(5) == 0, "%s ends the program with status 0" % sig.name)
            finally:
                game.close()
        game = Game(exe, xvfb.display, workdir, args=["--scale", "2"])
        try:
            game.open()
            check(game.geometry() == (608, 728), "--scale 2 doubles the window")
            x0, y0, x1, y1 = frame_rectangle(MENU_START)
            doubled = (2 * x0, 2 * y0, 2 * x1 + 1, 2 * y1 + 1)
            shot = wait_for("the doubled menu", lambda: (lambda s: s if s.count(*doubled, FRAME) > 240 else None)(game.grab()))
            blocky = all(shot.at(x, y) == shot.at(x - x % 2, y - y % 2)
                         for y in range(doubled[1] - 10, doubled[3] + 4)
                         for x in range(doubled[0] - 4, doubled[2] + 4))
            check(blocky, "every picture pixel is a crisp 2 x 2 block")
            quit_from_menu(game, "EXIT ends the scaled program")
        finally:
            game.close()
    finally:
        xvfb.close()


def test_late(exe, workdir):
    # Eight times larger, copied by the processor: on a small machine a tick's work then
    # outlasts its 35 ms, and the next tick is always due.
    scale = 8
    xvfb = Xvfb("%dx%d" % (304 * scale + 64, 364 * scale + 64))
    ticks = os.path.join(workdir, "ticks.txt")
    game = Game(exe, xvfb.display, workdir, args=["--scale", str(scale)],
                env={"SDL_RENDER_DRIVER": "software", "QUORVANE_TICK_LOG": ticks})

    def strip(y):
        """One picture row (scale rows of the window), the whole width."""
        return game.grab((0, y * scale, 304 * scale, scale))

    def tick_period():
        with open(ticks) as f:
            moments = [int(line.split()[1]) for line in f if line.startswith("tick ")]
        gaps = [(b - a) / 1e6 for a, b in zip(moments, moments[1:])]
        return sum(gaps) / len(gaps) if gaps else 0.0

    band_row = 180  # inside the pause band, rows 165 to 194, clear of both players
    try:
        with game:
            game.open()
            check(game.geometry() == (304 * scale, 364 * scale), "--scale 8: the window is 8 times larger")
            frame_middle = (frame_rectangle(MENU_START)[1] + frame_rectangle(MENU_START)[3]) // 2
            wait_for("the menu", lambda: strip(frame_middle).count(0, 0, 304 * scale - 1, scale - 1, FRAME) > 100)
            game.key("Return")
            wait_for("the arena", lambda: strip(ARENA_TOP + 8).count(0, 0, 304 * scale - 1, scale - 1, WALL)
                     > 304 * scale * scale // 4)
            check(True, "Enter starts a battle")
            time.sleep(1.0)
            print("note: the ticks ran %.1f ms apart on average" % tick_period(), flush=True)
            before = strip(band_row)
            pixels = 304 * scale * scale
            t0 = time.monotonic()
            game.key("Escape")
            wait_for("the pause band", lambda: strip(band_row).differ(before, 0, 0, 304 * scale - 1, scale - 1)
                     > pixels // 3, timeout=6)
            check(time.monotonic() - t0 < 4.0, "Esc shows the pause band at once (%.2f s)" % (time.monotonic() - t0))
            game.key("Return")
            wait_for("the band to go", lambda: strip(band_row).differ(before, 0, 0, 304 * scale - 1, scale - 1)
                     < pixels // 20, timeout=6)
            check(True, "Enter resumes the battle")
            time.sleep(0.5)
            t0 = time.monotonic()
            game.proc.send_signal(signal.SIGTERM)
            status = game.wait_exit(5)
            check(status == 0 and time.monotonic() - t0 < 3.0,
                  "SIGTERM in the battle ends the program with status 0 at once (%.2f s, status %d)"
                  % (time.monotonic() - t0, status))
    finally:
        xvfb.close()


def run_mode(doc, modes, tools, prefix, headless=(), programs=1):
    """Runs the test named on the command line: `script MODE EXE` (or `script MODE EXE SIM`
    with programs=2, and so on); the mode's function takes the programs' absolute paths and
    a work folder. Modes in `headless` need no display; the others are skipped where there
    is no Xvfb."""
    if len(sys.argv) != 2 + programs or sys.argv[1] not in modes:
        print(doc, file=sys.stderr)
        return 2
    mode, paths = sys.argv[1], [os.path.abspath(p) for p in sys.argv[2:]]
    if mode not in headless:
        if not shutil.which("Xvfb"):
            print("skipped: no Xvfb on this machine")
            return SKIP
        for tool in tools:
            if not shutil.which(tool):
                print("missing tool: " + tool, file=sys.stderr)
                return 1
    with tempfile.TemporaryDirectory(prefix=prefix) as workdir:
        try:
            modes[mode](*paths, workdir)
        except (Failure, subprocess.TimeoutExpired) as e:
            print("FAILED:", e, file=sys.stderr)
            return 1
    return 0


def main():
    modes = {"cli": test_cli, "play": test_play, "quiet": test_quiet, "stop": test_stop,
             "late": test_late, "language": test_language}
    return run_mode(__doc__, modes, ("xdotool", "import"), "quorvane-e2e-", headless=("cli",))


if __name__ == "__main__":
    sys.exit(main())
