#!/usr/bin/env python3
"""Replays of the real quorvane, under a virtual X display: every match recorded, any match
played again exactly.

  e2e_replay.py record  EXE SIM   a round played with xdotool (a pause, bombs, a pickup when
                                  the arena leaves one, a death), the next one left with F10
                                  after a key held into the pause was let go there:
                                  quorvane-sim --verify accepts the replay, and
                                  quorvane --replay shows it, paused, fast, to the very
                                  picture the simulator draws at its end
  e2e_replay.py kill    EXE SIM   SIGTERM in the middle of a round (and in a pause after a
                                  key held into it was let go) ends the replay with
                                  its final dump; after SIGKILL it holds whole lines, the
                                  simulator plays them without a fault, --verify finds no
                                  final dump
  e2e_replay.py nowhere EXE SIM   a file size limit reached in the match: the game plays on
                                  and says so once, the replay keeps its whole lines
  e2e_replay.py refuse  EXE SIM   a faulty replay (a bad line, an endless file, an absurd
                                  tick count, commands after the final dump) is refused
                                  before any window opens
  e2e_replay.py caption EXE SIM   watching a replay, the caption with its dash and times
                                  sign reaches the desktop as it is, in _NET_WM_NAME and
                                  WM_NAME, under any locale; Esc, and the process ends
                                  as soon as its window has gone
  e2e_replay.py computer EXE SIM  --computer hard: the menu starts on COMPUTER with its level,
                                  Left and Right change the level there and the choice is
                                  remembered; a match against it, the arrows playing player
                                  1, is recorded as a replay that --verify accepts
  e2e_replay.py result  EXE SIM   a match to its end (player 1 on its own bomb five times):
                                  the last banner as the others with the result panel
                                  below it, the caption names the keys; R starts a new
                                  match, recorded as its own replay, and the first one
                                  verifies

EXE is quorvane, SIM quorvane-sim. The replays go to a folder of the test's own
(XDG_DATA_HOME). Every wait polls with a deadline. Exits 77 (skipped) when there is no
Xvfb, 0 when every check passed, 1 otherwise.
"""

import os
import re
import resource
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_game import (ASAN, LEVEL_BAND, MENU_COMPUTER, MENU_ONLINE, MENU_START,  # noqa: E402
                      RUSSIAN, Game, Shot, Xvfb, audio_peak, caption_as_read, check,
                      check_prompt_end, in_battle, quit_from_menu, run_mode,
                      wait_entry, wait_for, wait_round_over)

REPLAY_NAME = re.compile(r"^\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(-[1-9]\d*)?\.qvr$")


def replays(data):
    folder = os.path.join(data, "quorvane", "replays")
    if not os.path.isdir(folder):
        return []
    return sorted(os.path.join(folder, n) for n in os.listdir(folder))


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def run_sim(sim, *args, script=None):
    return subprocess.run([sim, *args], input=script, capture_output=True, text=True,
                          timeout=120, env={**os.environ, "ASAN_OPTIONS": ASAN})


def recorded_dump(text):
    """The dump recorded after the replay's last `dump`, as a dictionary of its lines by their
    first word."""
    lines = text.splitlines()
    start = max(i for i, line in enumerate(lines) if line == "dump")
    dump = {}
    for line in lines[start + 1:]:
        words = line[2:].split(" ", 1)
        dump[words[0].rstrip(":")] = words[1] if len(words) > 1 else ""
    return dump


def hold(game, key, seconds):
    game.keydown(key)
    time.sleep(seconds)
    game.keyup(key)


def hold_into_pause_and_let_go(game, key):
    """Holds a player's key, pauses with Esc, and lets the key go in the pause."""
    game.keydown(key)
    time.sleep(0.3)
    game.key("Escape")
    time.sleep(0.3)
    game.keyup(key)
    time.sleep(0.3)


def start_battle(game):
    game.open()
    wait_entry(game, MENU_START, "the menu is up")
    game.key("Return")
    wait_for("the arena", lambda: in_battle(game.grab()))


def leave_battle(game, entry=MENU_START):
    """Esc and F10: back on the menu, the entry the match was started from framed."""
    game.key("Escape")
    time.sleep(0.3)
    game.key("F10")
    wait_entry(game, entry, "Esc and F10 leave the match for the menu")


def told_about_replays(game):
    return [line for line in game.stderr().splitlines() if "replay" in line]


# ---------------------------------------------------------------------------------------

def test_record(exe, sim, workdir):
    data = os.path.join(workdir, "data")
    xvfb = Xvfb()
    try:
        game = Game(exe, xvfb.display, workdir, env={"XDG_DATA_HOME": data})
        with game:
            start_battle(game)
            check(replays(data) != [], "Enter on START starts a replay")
            game.key("Escape")
            time.sleep(0.4)
            game.key("Return")
            # Player 1: a cell to the right, a bomb, back and down out of its cross.
            hold(game, "h", 0.35)
            hold(game, "q", 0.15)
            hold(game, "f", 0.4)
            hold(game, "g", 0.4)
            time.sleep(4.0)
            # Up and along what burned: a bonus left there is picked up.
            hold(game, "t", 0.4)
            hold(game, "h", 1.2)
            # Player 2 walks a little; then player 1 stays on a bomb of its own.
            hold(game, "Left", 0.3)
            hold(game, "q", 0.15)
            time.sleep(7.5)  # the burst, then five seconds of the round's clock
            wait_round_over(replays(data)[0])
            game.key("Return")  # the next round
            time.sleep(1.0)
            # A key held into the pause and let go there, then F10: the replay lets it go too.
            hold_into_pause_and_let_go(game, "h")
            game.key("F10")
            wait_entry(game, MENU_START, "Esc and F10 leave the match for the menu")
            quit_from_menu(game)
        check(told_about_replays(game) == [], "nothing is said about the recording")
        files = replays(data)
        check(len(files) == 1 and REPLAY_NAME.match(os.path.basename(files[0])),
              "one replay, named by its start: %s" % [os.path.basename(f) for f in files])
        path = files[0]
        text = read(path)
        head = text.splitlines()[:6]
        check(head[2] == "# version v.1.1" and head[4] == "# player 1 keyboard"
              and head[5] == "# player 2 keyboard", "the header: version, date, players")
        dump = recorded_dump(text)
        cues = dump["cues"].split()
        check(dump["screen"].startswith("1 menu 1 wins 0 1"),
              "player 1 died and lost the round; the match was left on the menu (%s)"
              % dump["screen"])
        check("1" in cues and "3" in cues, "bursts and a death were heard (cues %s)" % cues)
        check("down 27" in text.splitlines(), "the pause is in the replay")
        print("note: %s" % ("player 1 picked up a bonus" if "2" in cues
                            else "this arena left no bonus on player 1's way"), flush=True)

        verdict = run_sim(sim, "--verify", path)
        check(verdict.returncode == 0 and verdict.stderr == ""
              and verdict.stdout == path + ": the replay gives the recorded final state "
              "(28 lines of dump)\n",
              "quorvane-sim --verify accepts the replay (%r %r)" % (verdict.stdout, verdict.stderr))
        plain = run_sim(sim, path)
        check(plain.returncode == 0 and plain.stdout.count("\nend\n") == 1,
              "quorvane-sim plays it as any script")
        tampered = os.path.join(workdir, "tampered.qvr")
        with open(tampered, "w") as f:
            f.write(text.replace("# cues:", "# cues: 2 2", 1))
        verdict = run_sim(sim, "--verify", tampered)
        check(verdict.returncode == 1 and "differs: recorded 'cues: 2 2" in verdict.stdout,
              "a replay whose recorded dump was changed is not accepted")

        watch_replay(exe, sim, xvfb, workdir, path, text)
    finally:
        xvfb.close()


def watch_replay(exe, sim, xvfb, workdir, path, text):
    audio = os.path.join(workdir, "replay-audio.raw")
    # The simulator draws the game's own (Russian) pictures, so the game watches in Russian
    # too, whatever the locale of the run: its last picture is compared with the simulator's.
    # Its caption then speaks Russian as well (the caption test has both languages).
    watch = Game(exe, xvfb.display, workdir, args=["--replay", path],
                 env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": audio, **RUSSIAN})
    stem = os.path.basename(path)[:-len(".qvr")]
    with watch:
        watch.window = watch.find_window(re.escape(stem))
        watch.xdotool("windowfocus", watch.window)
        watch.xdotool("mousemove", "--window", watch.window, "10", "10")

        def title():
            return caption_as_read(xvfb.display, watch.window)[0]
        check(title() == "Quorvane v.1.1 \u2014 \u043f\u043e\u0432\u0442\u043e\u0440 " + stem,
              "the caption says it is a replay: %r" % title())
        wait_for("the battle", lambda: in_battle(watch.grab()))
        check(True, "the replay plays the battle")
        watch.key("space")
        wait_for("the pause", lambda: title().endswith("(\u043f\u0430\u0443\u0437\u0430)"))
        still = watch.grab()
        time.sleep(0.6)
        check(watch.grab().differ(still, 0, 0, 303, 363) == 0, "Space pauses: nothing moves")
        watch.key("space")
        wait_for("the playing again",
                 lambda: not title().endswith("(\u043f\u0430\u0443\u0437\u0430)"))
        check(True, "Space resumes")
        t0 = time.monotonic()
        watch.keydown("Right")
        try:
            wait_for("the fast playing", lambda: title().endswith("(4\u00d7)"))
            wait_for("the replay's end",
                     lambda: title().endswith("(\u043a\u043e\u043d\u0435\u0446)"), timeout=40)
        finally:
            watch.keyup("Right")
        ticks = sum(int(m.group(1) or 1) for m in re.finditer(r"^tick(?: (\d+))?$", text, re.M))
        taken = time.monotonic() - t0
        check(taken < ticks * 0.035 * 0.6,
              "the right arrow held plays fast: %.1f s for %d ticks" % (taken, ticks))

        # The last picture is the simulator's own, at the end of the same script.
        png = os.path.join(workdir, "end.png")
        shot = run_sim(sim, "--shots", workdir, script=text + "shot end.png\n")
        check(shot.returncode == 0, "the simulator draws the end of the replay")
        ppm = subprocess.run(["convert", png, "-depth", "8", "ppm:-"], capture_output=True,
                             timeout=30).stdout
        # Over the outer wall's row at the picture's foot, a band says the replay is over.
        drawn, shown = Shot(ppm), watch.grab()
        changed = shown.differ(drawn, 0, 0, 303, 363 - 16)
        check(changed == 0, "the window shows what the simulator drew (%d pixels differ)" % changed)
        check(shown.differ(drawn, 0, 364 - 16, 303, 363) > 304 * 16 // 4,
              "but for the band at its foot that says the end")
        wait_for("the bursts' samples", lambda: audio_peak(audio)[0] > 1000, timeout=5)
        check(True, "the replay is heard: its bursts on the disk audio driver")
        watch.key("Escape")
        check(watch.wait_exit() == 0, "Esc leaves the replay, status 0")


def test_kill(exe, sim, workdir):
    xvfb = Xvfb()
    try:
        # SIGTERM (as SIGINT and SIGHUP) ends the game as closing the window does: the match
        # ends there, with its final dump.
        data = os.path.join(workdir, "terminated")
        game = Game(exe, xvfb.display, workdir, env={"XDG_DATA_HOME": data})
        with game:
            start_battle(game)
            hold(game, "h", 0.3)
            time.sleep(1.2)
            game.proc.send_signal(signal.SIGTERM)
            check(game.wait_exit() == 0, "SIGTERM in a match ends the game, status 0")
        files = replays(data)
        verdict = run_sim(sim, "--verify", files[0]) if len(files) == 1 else None
        check(verdict is not None and verdict.returncode == 0,
              "its replay ends with the final dump, which --verify accepts")
        check(recorded_dump(read(files[0]))["screen"].startswith("2 "),
              "recorded in the middle of the battle")

        # A key held into the pause and let go there, then SIGTERM: the replay lets it go too.
        data = os.path.join(workdir, "paused")
        game = Game(exe, xvfb.display, workdir, env={"XDG_DATA_HOME": data})
        with game:
            start_battle(game)
            hold_into_pause_and_let_go(game, "h")
            game.proc.send_signal(signal.SIGTERM)
            check(game.wait_exit() == 0, "SIGTERM in the pause ends the game, status 0")
        files = replays(data)
        verdict = run_sim(sim, "--verify", files[0]) if len(files) == 1 else None
        check(verdict is not None and verdict.returncode == 0,
              "a key let go in the pause, then SIGTERM: --verify accepts the replay (%r)"
              % (verdict.stdout if verdict else files))

        data = os.path.join(workdir, "data")
        game = Game(exe, xvfb.display, workdir, env={"XDG_DATA_HOME": data})
        with game:
            start_battle(game)
            game.keydown("h")
            game.keydown("Up")
            time.sleep(0.3)
            game.keyup("h")
            hold(game, "q", 0.15)
            time.sleep(2.0)
            game.proc.send_signal(signal.SIGKILL)
            game.wait_exit()
            game.keyup("Up")
        files = replays(data)
        check(len(files) == 1, "the killed game left its replay")
        text = read(files[0])
        check(text.endswith("\n") and "dump" not in text.splitlines(),
              "whole lines only, and no final dump (%d bytes)" % len(text))
        check(re.search(r"^second$", text, re.M) is not None,
              "the seconds before the end were written")
        plain = run_sim(sim, files[0])
        check(plain.returncode == 0 and plain.stdout == "" and plain.stderr == "",
              "quorvane-sim plays it to its last line without a fault")
        verdict = run_sim(sim, "--verify", files[0])
        check(verdict.returncode == 1 and "no final dump" in verdict.stdout
              and verdict.stdout.count("\n") == 1,
              "--verify says it holds no final dump: %r" % verdict.stdout)
    finally:
        xvfb.close()


def plays_on_unrecorded(exe, xvfb, workdir, data, what, matches=2, preexec=None):
    """Plays matches with the replays going to `data`; the game must play on and say so
    once, on one line."""
    game = Game(exe, xvfb.display, workdir, env={"XDG_DATA_HOME": data}, preexec=preexec)
    with game:
        game.open()
        for n in range(matches):
            wait_entry(game, MENU_START, "the menu is up")
            game.key("Return")
            wait_for("the arena", lambda: in_battle(game.grab()))
            hold(game, "h", 0.3)
            time.sleep(2.5)
            check(in_battle(game.grab()), "%s: match %d is played" % (what, n + 1))
            leave_battle(game)
        quit_from_menu(game)
    told = told_about_replays(game)
    check(len(told) == 1 and told[0].startswith("quorvane: ")
          and told[0].endswith("; the game goes on without recording"),
          "%s: said once on standard error: %r" % (what, told))
    return told[0]


def test_nowhere(exe, sim, workdir):
    # The folder failures at the start (a file in its place, a read-only folder, a full disk)
    # are the replay folder's unit tests'; here the real game meets one in the middle of a
    # match.
    xvfb = Xvfb()
    try:
        # A disk that fills up during the match, as a file size limit makes it: the replay
        # keeps the whole lines written before, which play without a fault.
        limited = os.path.join(workdir, "limited")

        def limit():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (1400, 1400))
        line = plays_on_unrecorded(exe, xvfb, workdir, limited, "a disk full in the match",
                                   matches=1, preexec=limit)
        check("cannot write the replay " in line and "File too large" in line,
              "it names the replay and the failure")
        files = replays(limited)
        check(len(files) == 1, "the match's replay is there")
        text = read(files[0])
        check(0 < len(text) <= 1400 and text.endswith("\n"),
              "cut back to its last whole line (%d bytes)" % len(text))
        check(run_sim(sim, files[0]).returncode == 0, "and it plays without a fault")
        check(run_sim(sim, "--verify", files[0]).returncode == 1,
              "--verify finds no final dump in it")
    finally:
        xvfb.close()


def test_refuse(exe, sim, workdir):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    env["ASAN_OPTIONS"] = ASAN
    faulty = os.path.join(workdir, "faulty.qvr")
    with open(faulty, "w") as f:
        f.write("# a replay\ndraws " + " 1" * 260 + "\ndown 13\ntick 3\nfly 2\n")
    # Absurd and appended-to replays are refused at once too.
    endless_ticks = os.path.join(workdir, "endless-ticks.qvr")
    with open(endless_ticks, "w") as f:
        f.write("# a replay\ndraws " + " 1" * 260 + "\ndown 13\ntick 1099511627775\n")
    appended = os.path.join(workdir, "appended.qvr")
    with open(appended, "w") as f:
        f.write("# a replay\ndraws " + " 1" * 260 + "\ndown 13\ndump\n# end\ntick 3\n")
    for path, message in ((faulty, "%s: line 5: unknown command 'fly'" % faulty),
                          ("/dev/zero", "/dev/zero: line 1: line longer than 65536 bytes"),
                          (endless_ticks, "%s: line 4: a run of 1099511627775 ticks: no match "
                           "has more than 64 between two seconds of the round clock"
                           % endless_ticks),
                          (appended, "%s: line 6: 'tick' after the final dump (line 4): a replay "
                           "ends with its dump" % appended),
                          (os.path.join(workdir, "missing.qvr"),
                           "%s: No such file or directory" % os.path.join(workdir, "missing.qvr")),
                          (workdir, "%s: Is a directory" % workdir)):
        r = subprocess.run([exe, "--replay", path], env=env, capture_output=True, text=True,
                           timeout=60, stdin=subprocess.DEVNULL)
        check(r.returncode == 2 and r.stderr == "%s: %s\n" % (exe, message) and r.stdout == "",
              "refused before any window, status 2: %r" % r.stderr)
    for args in (["--verify"], ["--verify", faulty, "x"]):
        r = run_sim(sim, *args)
        check(r.returncode == 2 and r.stderr.startswith("usage: quorvane-sim"),
              "quorvane-sim %s: the usage, status 2" % " ".join(args))
    r = run_sim(sim, "--verify", faulty)
    check(r.returncode == 2 and r.stderr == "quorvane-sim: line 5: unknown command 'fly'\n",
          "--verify of a faulty replay: the fault, status 2")


def level_label(shot):
    """The gold pixels of the menu's band under COMPUTER, where it names the computer's
    level: gold while COMPUTER is framed, grey otherwise."""
    x0, y0, x1, y1 = LEVEL_BAND
    return sum(1 for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)
               if (lambda p: p[0] > 220 and 150 < p[1] < 230 and p[2] < 120)(shot.at(x, y)))


def level_band(game):
    x0, y0, x1, y1 = LEVEL_BAND
    return game.grab(crop=(x0, y0, x1 - x0 + 1, y1 - y0 + 1)).data


def test_computer(exe, sim, workdir):
    data = os.path.join(workdir, "data")
    settings = os.path.join(workdir, "config", "quorvane", "settings.toml")

    def saved():
        return read(settings) if os.path.exists(settings) else ""
    xvfb = Xvfb()
    try:
        game = Game(exe, xvfb.display, workdir, args=["--computer", "hard"])
        with game:
            game.open()
            wait_entry(game, MENU_COMPUTER, "--computer: the menu starts on COMPUTER")
            wait_for("the menu names the computer's level", lambda: level_label(game.grab()) > 100)
            wait_for("the choice is saved", lambda: "player2 = true" in saved())
            check('level = "hard"' in saved(), "the command line's level is remembered")
            label = level_band(game)
            game.key("Right")
            time.sleep(0.3)
            check(level_band(game) == label, "Right at the hardest level changes nothing")
            game.key("Left")
            wait_for("Left: a lower level", lambda: level_band(game) != label)
            wait_for("the level is saved", lambda: 'level = "normal"' in saved())
            game.key("Right")
            wait_for("Right: the same label again", lambda: level_band(game) == label)
            wait_for("the level is saved", lambda: 'level = "hard"' in saved())
            check(True, "Left and Right change the level and back, saved each time")
            game.key("Down")
            wait_entry(game, MENU_ONLINE, "Down still chooses the next entry")
            grey = level_band(game)
            check(level_label(game.grab()) == 0 and grey != label,
                  "the level is no longer gold once COMPUTER is left")
            game.key("Left", "Left")
            time.sleep(0.3)
            check(level_band(game) == grey and 'level = "hard"' in saved(),
                  "Left and Right only act on COMPUTER")
            game.key("Up")
            wait_entry(game, MENU_COMPUTER, "Up goes back to it")
            game.key("Return")
            wait_for("the arena", lambda: in_battle(game.grab()))
            # The arrows play player 1 now: a step right, a bomb with player 2's key, away.
            hold(game, "Right", 0.35)
            hold(game, "KP_Add", 0.15)
            hold(game, "Left", 0.4)
            hold(game, "Down", 0.4)
            time.sleep(4.0)
            leave_battle(game, MENU_COMPUTER)
            check(level_label(game.grab()) > 100, "back on the menu, still the computer")
            quit_from_menu(game)
        files = replays(data)
        check(len(files) == 1, "one replay: %s" % files)
        text = read(files[0])
        lines = text.splitlines()
        check(lines[4] == "# player 1 keyboard" and lines[5] == "# player 2 computer hard",
              "the header names the computer as player 2: %s" % lines[4:6])
        inputs = [line.split()[1:] for line in lines if line.startswith("input ")]
        check(any(p == "1" and "R" in r for p, r in inputs)
              and any(p == "1" and "B" in r for p, r in inputs),
              "the arrows and player 2's bomb key were player 1's right and bomb")
        check(any(p == "2" and set(r) & set("UDLR") for p, r in inputs),
              "the computer moved player 2")
        check(all(line.split()[1] in ("13", "27", "121")
                  for line in lines if line.startswith(("down ", "up "))),
              "the players' controls are input lines, not key events")
        verdict = run_sim(sim, "--verify", files[0])
        check(verdict.returncode == 0 and verdict.stderr == "",
              "quorvane-sim --verify accepts the match against the computer (%r %r)"
              % (verdict.stdout, verdict.stderr))

        # Started again without --computer: the choice made last time.
        game = Game(exe, xvfb.display, workdir)
        with game:
            game.open()
            wait_entry(game, MENU_COMPUTER, "the computer is remembered: the menu starts on COMPUTER")
            check(level_label(game.grab()) > 100, "its level in gold")
            quit_from_menu(game)
        game = Game(exe, xvfb.display, workdir, args=["--computer", "off"])
        with game:
            game.open()
            wait_entry(game, MENU_START, "--computer off: two players, the menu starts on START")
            check(level_label(game.grab()) == 0, "the level not in gold")
            quit_from_menu(game)
        check("player2 = false" in read(settings), "and that is remembered too")
    finally:
        xvfb.close()


def test_caption(exe, sim, workdir):
    fixture = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sim", "replays",
                           "round-then-left.qvr")
    xvfb = Xvfb()
    try:
        # The caption speaks the locale's language, Russian for none at all or C, English for
        # any other (one that is not there too); its bytes read the same in both properties.
        for locale, replay, end in (("C", "повтор", "конец"), ("", "повтор", "конец"),
                                    ("ru_RU.UTF-8", "повтор", "конец"),
                                    ("C.UTF-8", "повтор", "конец"),
                                    ("en_US.UTF-8", "replay", "end"),
                                    ("xx_XX.UTF-8", "replay", "end")):
            watch = Game(exe, xvfb.display, workdir, args=["--replay", fixture],
                         env={"LANG": locale})
            with watch:
                watch.window = watch.find_window(r"round-then-left")
                watch.xdotool("windowfocus", watch.window)
                expected = "Quorvane v.1.1 \u2014 %s round-then-left" % replay
                read = caption_as_read(xvfb.display, watch.window)
                check(read == (expected, expected),
                      "LANG=%s: the caption reads as it is in both properties: %r" % (locale, read))
                watch.keydown("Right")
                try:
                    wait_for("the fast playing", lambda: caption_as_read(
                        xvfb.display, watch.window)[0].endswith("(4\u00d7)"))
                    read = caption_as_read(xvfb.display, watch.window)
                finally:
                    watch.keyup("Right")
                check(read == (expected + " (4\u00d7)",) * 2,
                      "LANG=%s: the times sign too: %r" % (locale, read))
                wait_for("the replay's end", lambda: caption_as_read(
                    xvfb.display, watch.window)[0].endswith("(%s)" % end))
                check(caption_as_read(xvfb.display, watch.window)[1] == expected + " (%s)" % end,
                      "LANG=%s: its end, in the same words in both properties" % locale)
                watch.key("Escape")
                check(check_prompt_end(watch, "Esc") == 0, "Esc leaves the replay, status 0")
    finally:
        xvfb.close()


def test_result(exe, sim, workdir):
    data = os.path.join(workdir, "data")
    xvfb = Xvfb()
    banner_rows, panel_rows = (0, 160, 303, 208), (17, 219, 286, 270)
    try:
        game = Game(exe, xvfb.display, workdir,
                    env={"XDG_DATA_HOME": data, "LANG": "en_US.UTF-8", "LC_ALL": ""})
        with game:
            start_battle(game)
            first = replays(data)[0]
            banners = []
            for round_number in range(1, 6):
                time.sleep(0.5)
                hold(game, "q", 0.15)  # player 1 stays on its own bomb
                wait_round_over(first)
                time.sleep(0.3)
                banners.append(game.grab())
                title = caption_as_read(xvfb.display, game.window)[0]
                if round_number < 5:
                    check(title == "Quorvane v.1.1 \u2014 Enter: next round",
                          "round %d: the caption says Enter goes on (%r)" % (round_number, title))
                    game.key("Return")
            check(title == "Quorvane v.1.1 \u2014 Enter: menu, R: rematch",
                  "the match decided: the caption names the keys (%r)" % title)
            last, before = banners[4], banners[3]
            check(last.differ(before, *banner_rows) == 0,
                  "the last banner is drawn as the round's banner before it")
            navy = (0, 8, 56)
            check(last.count(*panel_rows, navy) > 5000 and before.count(*panel_rows, navy) == 0,
                  "the result panel lies below it, on the last banner alone")
            game.key("r")
            wait_for("the new match", lambda: len(replays(data)) == 2 and in_battle(game.grab()))
            check(True, "R starts a new match, with a replay of its own")
            check(caption_as_read(xvfb.display, game.window)[0] == "Quorvane v.1.1",
                  "the caption is the game's name again")
            leave_battle(game)
            quit_from_menu(game)
        text = read(first)
        dump = recorded_dump(text)
        check(" wins 0 5" in dump["screen"],
              "the first replay ends with the match decided (%s)" % dump["screen"])
        check(text.splitlines().count("down 13") == 5,
              "the first replay holds the five rounds' Enter and no more")
        verdict = run_sim(sim, "--verify", first)
        check(verdict.returncode == 0, "quorvane-sim --verify accepts the first replay (%r)"
              % verdict.stdout)
    finally:
        xvfb.close()


def main():
    modes = {"record": test_record, "kill": test_kill, "nowhere": test_nowhere,
             "refuse": test_refuse, "computer": test_computer, "caption": test_caption,
             "result": test_result}
    return run_mode(__doc__, modes, ("xdotool", "import", "convert", "xprop", "xwininfo"),
                    "quorvane-e2e-replay-",
                    headless=("refuse",), programs=2)


if __name__ == "__main__":
    sys.exit(main())
