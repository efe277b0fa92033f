#!/usr/bin/env python3
"""Online play of the real quorvane: two games on one virtual X display, over the loopback
interface, driven with xdotool.

  e2e_online.py match EXE SIM   the host waits, the joiner joins; both players walk (the
                                joiner with both key sets), player 1 bombs itself, the
                                round's banner, Enter on the other machine starts the next
                                round; Esc on one machine pauses both, Enter on the other
                                resumes; F10 on the pause ends the match for both: each says
                                so in a box, closing it ends the program with status 0; both
                                replays verify and hold the same lines but for the header
  e2e_online.py leave EXE SIM   the joiner's window closed in the match: the host is told
                                that the other player left (standard error, a box) and ends
                                with status 1; its replay verifies
  e2e_online.py alone EXE SIM   a bad --host or --join is refused at start (status 2, the
                                usage); a host alone says it waits, in its caption and its
                                picture; a second host on the same port cannot listen (a box,
                                status 1); Esc gives the wait up (status 0, at once)
  e2e_online.py watch EXE SIM   a third game watches with --watch from before the match:
                                it waits for the host's match (its caption and a band), the
                                host's caption says one watches, the match is played and given
                                up; the watcher shows it behind, then says the games are over
                                (a box, status 0); its replay verifies and holds the players'
                                lines but for the header; a bad --watch is refused at start

EXE is quorvane, SIM quorvane-sim. Each game has its own settings and replay folders
(XDG_CONFIG_HOME, XDG_DATA_HOME). Every wait polls with a deadline. Exits 77 (skipped) when
there is no Xvfb, 0 when every check passed, 1 otherwise.
"""

import os
import re
import signal
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_game import (ASAN, ENGLISH, Failure, Game, Xvfb, check, clock_box,  # noqa: E402
                      in_battle, run_mode, wait_for, wait_round_over)

BOX = "Quorvane v.1.1: online"
GOLD = (255, 196, 64)  # the waiting band's first line, at the foot of the help picture
CAPTION = "Quorvane v.1.1 \u2014 "
NOTICE_EDGE = (255, 200, 0)  # the top row of a band at the picture's foot (the watcher's)


def free_port():
    """A UDP port of the loopback interface nobody uses now."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start(exe, display, workdir, name, args):
    """One game with settings and replays of its own, in workdir/name."""
    home = os.path.join(workdir, name)
    os.makedirs(home, exist_ok=True)
    return Game(exe, display, home, args=args,
                env={"XDG_DATA_HOME": os.path.join(home, "data"),
                     "XDG_CONFIG_HOME": os.path.join(home, "config"), **ENGLISH})


def title(game):
    return game.xdotool("getwindowname", game.window) or ""


def replay_of(game):
    """The game's one replay, once there is one."""
    folder = os.path.join(os.path.dirname(game.stderr_path), "data", "quorvane", "replays")
    names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    return os.path.join(folder, names[0]) if len(names) == 1 else None


def lines_of(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().splitlines()


def wait_line(game, line, count=1, timeout=15):
    """Waits until the game's replay holds `line` at least `count` times."""
    def enough():
        path = replay_of(game)
        return path and lines_of(path).count(line) >= count
    wait_for("'%s' %d times in the replay of %s" % (line, count, game.name), enough, timeout)


def wait_game_round_over(game, quiet=1.6, timeout=30):
    """The round over, seen in the replay of this game."""
    wait_round_over(replay_of(game), quiet, timeout)


def focus(game):
    game.xdotool("windowfocus", "--sync", game.window)


def hold(game, key, seconds):
    focus(game)
    game.keydown(key)
    time.sleep(seconds)
    game.keyup(key)


def press(game, key):
    focus(game)
    game.key(key)


def boxes(game):
    return [w for w, name in game.top_windows().items() if name == BOX]


def close_boxes(game, count):
    """Waits for `count` end boxes on the display and closes them with Return."""
    found = wait_for("%d box(es) named %s" % (count, BOX),
                     lambda: boxes(game) if len(boxes(game)) >= count else None, timeout=20)
    for box in found:
        game.xdotool("key", "--window", box, "Return")


def connect(exe, display, workdir):
    """A host on a free port of the loopback interface and a game that joins it, both
    playing, their windows side by side."""
    port = free_port()
    host = start(exe, display, workdir, "host", ["--host", "127.0.0.1:%d" % port])
    host.name = "the host"
    host.window = host.find_window("Waiting for the other player")
    waiting = CAPTION + "Waiting for the other player on 127.0.0.1, port %d (Esc gives up)" % port
    wait_for("the host to listen", lambda: title(host) == waiting)
    check(True, "the host says it waits: %r" % waiting)
    join = start(exe, display, workdir, "join", ["--join", "127.0.0.1:%d" % port])
    join.name = "the joiner"
    join.window = join.find_window("Playing online as player 2")
    wait_for("the host to play", lambda: title(host).startswith(CAPTION + "Playing online as player 1"))
    check(True, "the joiner joins: player 1 on the host, player 2 on the joiner")
    # No window manager: both windows open in the middle of the screen, one over the other.
    host.xdotool("windowmove", "--sync", host.window, "0", "0")
    join.xdotool("windowmove", "--sync", join.window, "400", "0")
    for game in (host, join):
        wait_for("the arena in the window of " + game.name, lambda: in_battle(game.grab()))
    check(True, "both windows show the battle")
    return host, join


def verify(sim, path):
    return subprocess.run([sim, "--verify", path], capture_output=True, text=True, timeout=120,
                          env={**os.environ, "ASAN_OPTIONS": ASAN})


def waiting_band(shot):
    return shot.count(0, 306, 303, 363, GOLD)


def clock_still(game, seconds=1.3):
    first = clock_box(game.grab())
    time.sleep(seconds)
    return clock_box(game.grab()) == first


# ---------------------------------------------------------------------------------------

def test_match(exe, sim, workdir):
    t0 = time.monotonic()
    xvfb = Xvfb()
    try:
        host, join = connect(exe, xvfb.display, workdir)
        with host, join:
            # The joiner walks player 2 with its own arrows and with player 1's keys.
            hold(join, "f", 0.3)
            hold(join, "Up", 0.3)
            # Player 1 walks a cell to the right, drops a bomb there and stays on it.
            hold(host, "h", 0.35)
            hold(host, "q", 0.15)
            wait_line(host, "second", 2)
            wait_game_round_over(host)
            check(any(line.startswith("input 1 ") and "B" in line.split()[2]
                      for line in lines_of(replay_of(host))), "player 1's bomb is in the replay")
            press(join, "Return")
            wait_line(host, "down 13", 2)
            check(True, "the round's banner, and Enter on the joiner starts the next round")

            press(host, "Escape")
            wait_line(join, "down 27", 1)
            check(clock_still(join), "Esc on the host pauses the joiner's battle too")
            press(join, "Return")
            wait_for("the host's clock to run again", lambda: not clock_still(host, 0.6))
            check(True, "Enter on the joiner resumes the host's battle")

            press(join, "Escape")
            wait_line(host, "down 27", 2)
            press(host, "F10")
            for game in (host, join):
                wait_for("the end in the caption of " + game.name,
                         lambda: title(game) == CAPTION + "Player 1 has given the match up")
            check(True, "F10 on the pause ends the match on both machines")
            close_boxes(host, 2)
            statuses = (host.wait_exit(20), join.wait_exit(20))
            check(statuses == (0, 0), "closing the boxes ends both programs with status 0 (%s)"
                  % (statuses,))
            for game in (host, join):
                check("quorvane: Player 1 has given the match up.\n" in game.stderr(),
                      "%s says why on standard error" % game.name)

        paths = [replay_of(host), replay_of(join)]
        check(all(paths), "each machine has its replay")
        for path in paths:
            verdict = verify(sim, path)
            check(verdict.returncode == 0 and verdict.stderr == "",
                  "quorvane-sim --verify accepts %s (%r %r)"
                  % (os.path.basename(path), verdict.stdout, verdict.stderr))
        texts = [lines_of(p) for p in paths]
        heads = [[line for line in t if line.startswith("# player")] for t in texts]
        check(heads[0] == ["# player 1 online host (this machine)", "# player 2 online peer"]
              and heads[1] == ["# player 1 online host", "# player 2 online peer (this machine)"],
              "the headers name the local player: %s" % heads)
        body = [[line for line in t if not line.startswith(("# version", "# date", "# player"))]
                for t in texts]
        check(body[0] == body[1], "both replays hold the same lines but for the header")
        lines = body[0]
        inputs = [line.split()[1:] for line in lines if line.startswith("input ")]
        for player, letter, what in (("1", "R", "player 1"), ("2", "L", "player 2"),
                                     ("2", "U", "player 2's arrows")):
            check(any(p == player and letter in r for p, r in inputs),
                  "%s walked (input %s with %s)" % (what, player, letter))
        check(all(line.split()[1] in ("13", "27", "121")
                  for line in lines if line.startswith(("down ", "up "))),
              "the players' controls are input lines, not key events")
        check(lines.count("down 27") == 2 and "down 121" in lines,
              "both pauses and the F10 are in the replays")
        print("note: the match took %.1f s" % (time.monotonic() - t0), flush=True)
    finally:
        xvfb.close()


def test_leave(exe, sim, workdir):
    xvfb = Xvfb()
    try:
        host, join = connect(exe, xvfb.display, workdir)
        with host, join:
            hold(host, "h", 0.3)
            wait_line(host, "second", 1)
            t0 = time.monotonic()
            join.proc.send_signal(signal.SIGTERM)
            status = join.wait_exit(10)
            check(status == 0 and time.monotonic() - t0 < 4,
                  "the joiner's window closed: it leaves, status 0 (%.1f s)"
                  % (time.monotonic() - t0))
            wait_for("the host's caption to tell",
                     lambda: "left" in title(host) or "gone" in title(host))
            close_boxes(host, 1)
            status = host.wait_exit(20)
            check(status == 1, "the host is told in a box and ends with status 1 (%s)" % status)
            told = [line for line in host.stderr().splitlines() if line.startswith("quorvane: ")]
            check(len(told) == 1, "and on standard error: %r" % told)
        for game in (host, join):
            verdict = verify(sim, replay_of(game))
            check(verdict.returncode == 0, "the replay of %s verifies (%r)"
                  % (game.name, verdict.stdout))
    finally:
        xvfb.close()


def test_alone(exe, sim, workdir):
    def run(args):
        return subprocess.run([exe, *args], capture_output=True, text=True, timeout=20,
                              stdin=subprocess.DEVNULL,
                              env={**os.environ, "ASAN_OPTIONS": ASAN,
                                   "XDG_CONFIG_HOME": os.path.join(workdir, "config")})
    for args in (["--host", "70000"], ["--join"], ["--join", "[::1]:41414"],
                 ["--host", "--join", "127.0.0.1"], ["--host", "--replay", "x.qvr"]):
        r = run(args)
        check(r.returncode == 2 and "Usage:" in r.stderr and r.stdout == "",
              "%s: refused at start with the usage, status 2 (%r)"
              % (" ".join(args), r.stderr.splitlines()[:1]))

    xvfb = Xvfb()
    try:
        port = free_port()
        first = start(exe, xvfb.display, workdir, "first", ["--host", "127.0.0.1:%d" % port])
        with first:
            # The second starts once the first listens: started together, either may take
            # the port.
            first.window = first.find_window("Waiting for the other player")
            wait_for("the first host to listen", lambda: title(first) == CAPTION
                     + "Waiting for the other player on 127.0.0.1, port %d (Esc gives up)" % port)
            second = start(exe, xvfb.display, workdir, "second", ["--host=127.0.0.1:%d" % port])
            with second:
                second.window = second.find_window("Cannot listen")
                first.xdotool("windowmove", "--sync", first.window, "0", "0")
                second.xdotool("windowmove", "--sync", second.window, "400", "0")
                wait_for("the waiting band", lambda: waiting_band(first.grab()) > 100)
                check(True, "the waiting host's help picture says it waits for the other player")
                wait_for("the band to go", lambda: waiting_band(second.grab()) == 0)
                check(True, "the host that cannot listen no longer says it waits")
                close_boxes(second, 1)
                status = second.wait_exit(20)
                check(status == 1 and "quorvane: Cannot listen on 127.0.0.1, port %d" % port
                      in second.stderr(),
                      "a second host on the same port cannot listen: a box, status 1 (%s)" % status)
                t0 = time.monotonic()
                press(first, "Escape")
                status = first.wait_exit(10)
                check(status == 0 and time.monotonic() - t0 < 3,
                      "Esc gives the wait up: status 0 at once (%.1f s)" % (time.monotonic() - t0))
                check(first.stderr() == "", "nothing to tell (%r)" % first.stderr())
                check(replay_of(first) is None, "and no replay, as no match was played")
    finally:
        xvfb.close()


def test_watch(exe, sim, workdir):
    for args in (["--watch"], ["--watch", "30AG-085Q"], ["--watch", "127.0.0.1", "--join",
                                                          "127.0.0.1"]):
        r = subprocess.run([exe, *args], capture_output=True, text=True, timeout=20,
                           stdin=subprocess.DEVNULL,
                           env={**os.environ, "ASAN_OPTIONS": ASAN,
                                "XDG_CONFIG_HOME": os.path.join(workdir, "config")})
        check(r.returncode == 2 and "Usage:" in r.stderr,
              "%s: refused at start with the usage, status 2 (%r)"
              % (" ".join(args), r.stderr.splitlines()[:1]))

    xvfb = Xvfb()
    try:
        port = free_port()
        where = "127.0.0.1:%d" % port
        host = start(exe, xvfb.display, workdir, "host", ["--host", where])
        host.name = "the host"
        with host:
            host.window = host.find_window("Waiting for the other player")
            wait_for("the host to listen", lambda: title(host).startswith(
                CAPTION + "Waiting for the other player"))
            watcher = start(exe, xvfb.display, workdir, "watcher", ["--watch", where])
            watcher.name = "the watcher"
            with watcher:
                # Not "watching" alone: the host's caption says how many are.
                watcher.window = watcher.find_window("(Calling|Watching) 127\\.0\\.0\\.1:")
                waiting = CAPTION + "Watching %s: waiting for the host's match, Esc leaves" % where
                try:
                    wait_for("the watcher to wait for the match", lambda: title(watcher) == waiting)
                except Failure:
                    raise Failure("the watcher's caption is %r, not %r; its standard error: %r"
                                  % (title(watcher), waiting, watcher.stderr()))
                check(True, "the watcher says whom it watches and that it waits: %r" % waiting)
                watcher.xdotool("windowmove", "--sync", watcher.window, "0", "380")
                wait_for("the watcher's band", lambda: watcher.grab().count(
                    0, 320, 303, 363, NOTICE_EDGE) > 250)
                check(True, "a band at the foot of the watcher's help picture")
                join = start(exe, xvfb.display, workdir, "join", ["--join", where])
                join.name = "the joiner"
                with join:
                    join.window = join.find_window("Playing online as player 2")
                    wait_for("the host to play and say one watches",
                             lambda: title(host).startswith(CAPTION + "Playing online as player 1")
                             and title(host).endswith(", 1 watching"))
                    check(True, "the host's caption says one game watches: %r" % title(host))
                    host.xdotool("windowmove", "--sync", host.window, "0", "0")
                    join.xdotool("windowmove", "--sync", join.window, "400", "0")
                    for game in (host, join):
                        wait_for("the arena in the window of " + game.name,
                                 lambda: in_battle(game.grab()))
                    hold(join, "Left", 0.3)
                    hold(host, "h", 0.35)
                    hold(host, "q", 0.15)
                    wait_line(host, "second", 2)
                    wait_for("the watcher to watch the match", lambda: title(watcher).startswith(
                        CAPTION + "Watching %s · match 1 · " % where))
                    caption = title(watcher)
                    check(re.fullmatch(r".* · match 1 · [0-9]+ s behind", caption) is not None,
                          "the watcher's caption says the match and how far behind: %r" % caption)
                    wait_for("the arena in the watcher's window", lambda: in_battle(watcher.grab()))
                    check(watcher.grab().count(0, 320, 303, 363, NOTICE_EDGE) < 250,
                          "the band goes when the match comes")
                    # The watcher's keys steer nobody.
                    hold(watcher, "Left", 0.3)
                    hold(watcher, "t", 0.3)
                    press(join, "Escape")
                    wait_line(host, "down 27", 1)
                    press(host, "F10")
                    close_boxes(host, 2)
                    statuses = (host.wait_exit(20), join.wait_exit(20))
                    check(statuses == (0, 0), "the players end with status 0 (%s)" % (statuses,))
                wait_for("the watcher to say the games are over", lambda: title(watcher)
                         == CAPTION + "The games you watched are over", timeout=30)
                check(True, "the watcher played every frame, then says the games are over")
                close_boxes(watcher, 1)
                status = watcher.wait_exit(20)
                check(status == 0, "closing its box ends the watcher with status 0 (%s)" % status)
                check("quorvane: The games you watched are over.\n" in watcher.stderr(),
                      "and it says so on standard error (%r)" % watcher.stderr())

        paths = [replay_of(host), replay_of(join), replay_of(watcher)]
        check(all(paths), "each of the three has its replay")
        verdict = verify(sim, paths[2])
        check(verdict.returncode == 0 and verdict.stderr == "",
              "quorvane-sim --verify accepts the watcher's replay (%r %r)"
              % (verdict.stdout, verdict.stderr))
        texts = [lines_of(p) for p in paths]
        body = [[line for line in t if not line.startswith(("# version", "# date", "# player"))]
                for t in texts]
        check(body[2] == body[0] and body[2] == body[1],
              "the watcher's replay holds the players' lines but for the header")
        head = [line for line in texts[2] if line.startswith("# player")]
        check(head == ["# player 1 online host (watched)", "# player 2 online peer (watched)"],
              "the watcher's header says it watched, neither player its own: %s" % head)
        inputs = [line.split()[1:] for line in body[2] if line.startswith("input ")]
        check(not any(p == "1" and "U" in r for p, r in inputs),
              "the watcher's keys steered nobody (player 1 never walked up)")
    finally:
        xvfb.close()


def main():
    modes = {"match": test_match, "leave": test_leave, "alone": test_alone, "watch": test_watch}
    return run_mode(__doc__, modes, ("xdotool", "import", "xwininfo"), "quorvane-e2e-online-",
                    programs=2)


if __name__ == "__main__":
    sys.exit(main())
