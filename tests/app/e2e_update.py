#!/usr/bin/env python3
"""The update check of the real quorvane, under a virtual X display, against a server on
127.0.0.1 that the test starts itself.

  e2e_update.py box  EXE   the question box on its own (the hidden argument): Return is Yes,
                           Escape No, a garbled question or no display 2
  e2e_update.py yes  EXE   a newer version: the box over the drawn menu, the game takes no
                           keys meanwhile, Return opens the page's link in the "browser"
  e2e_update.py no   EXE   Escape opens nothing; ending the game while the box is open ends
                           the box too
  e2e_update.py same EXE   our own version shows no box; a server that never answers holds
                           up neither the menu nor the end of the game
  e2e_update.py battle EXE the page comes during a battle: the question waits until the
                           battle is paused, or the round is over, and the game goes on
  e2e_update.py long EXE   a page whose version is as long as the check takes: the box still
                           fits the screen

The browser is a stand-in xdg-open early on PATH that writes down what it was given (SDL
hands a web address to the desktop by running xdg-open from PATH). Every wait polls with a
deadline. Exits 77 (skipped) when there is no Xvfb, 0 when every check passed, 1 otherwise.
"""

import http.server
import os
import signal
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_game  # noqa: E402
from e2e_game import (ASAN, ENGLISH, MENU_COMPUTER, MENU_EXIT, MENU_START,  # noqa: E402
                      Failure, Game, Xvfb, box_processes, check, choose_entry, clock_box,
                      framed_entry, in_battle, run_mode, wait_entry, group_members, wait_for)

PAGE_PATH = "/QuorvaneUpdate/index.html"
LINK = "https://example.org/download"
NEWER = b"<html><body>[tv]v.1.2[tvk] [silk]" + LINK.encode() + b"[ksilk]</body></html>"
SAME = b"<html><body>[tv]v.1.1[tvk] [silk]" + LINK.encode() + b"[ksilk]</body></html>"


class UpdateServer:
    """The update page on 127.0.0.1, on a port of the system's choosing, in a thread of
    this script; every request is written down."""

    def __init__(self, page, delay=0.0):
        self.requests = []
        self.served = []  # when each page was sent, by the monotonic clock
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            timeout = 10  # no connection holds a handler longer

            def do_GET(self):
                server.requests.append(self.path)
                if self.path == PAGE_PATH:
                    time.sleep(delay)
                    self.send_response(200)
                    self.send_header("Content-Type", "text/html")
                    self.send_header("Content-Length", str(len(page)))
                    self.end_headers()
                    self.wfile.write(page)
                    self.wfile.flush()
                    server.served.append(time.monotonic())
                else:
                    self.send_error(404)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.host = "127.0.0.1:%d" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever,
                                       kwargs={"poll_interval": 0.1}, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join(5)


class SilentServer:
    """Accepts connections on 127.0.0.1 and never answers; notes when each one is closed
    by the other side."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(4)
        self.sock.settimeout(0.1)
        self.host = "127.0.0.1:%d" % self.sock.getsockname()[1]
        self.accepted = 0
        self.closed_by_peer = 0
        self.running = True
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        connections = []
        while self.running:
            try:
                conn, _ = self.sock.accept()
                conn.setblocking(False)
                connections.append(conn)
                self.accepted += 1
            except socket.timeout:
                pass
            for conn in list(connections):
                try:
                    if conn.recv(4096) == b"":  # the request is read and left unanswered
                        connections.remove(conn)
                        conn.close()
                        self.closed_by_peer += 1
                except BlockingIOError:
                    pass
        for conn in connections:
            conn.close()

    def close(self):
        self.running = False
        self.thread.join(5)
        self.sock.close()


class FakeBrowser:
    """A directory holding an xdg-open that writes what its descriptors refer to to a file,
    then its argument count and arguments to another, one per line."""

    def __init__(self, workdir):
        self.dir = os.path.join(workdir, "bin")
        os.makedirs(self.dir, exist_ok=True)
        self.record = os.path.join(workdir, "opened.txt")
        self.fds = os.path.join(workdir, "browser-fds.txt")
        script = os.path.join(self.dir, "xdg-open")
        with open(script, "w") as f:
            f.write("#!/bin/sh\n"
                    "for fd in /proc/$$/fd/*; do readlink \"$fd\"; done > '%s'\n"
                    "printf '%%s\\n' \"$#\" \"$@\" >> '%s'\n" % (self.fds, self.record))
        os.chmod(script, 0o755)

    def descriptors(self):
        """What the browser's descriptors referred to."""
        with open(self.fds) as f:
            return f.read().splitlines()

    def env(self):
        return {"PATH": self.dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")}

    def opened(self):
        if not os.path.exists(self.record):
            return None
        with open(self.record) as f:
            return f.read()


def start_game(exe, xvfb, workdir, host, browser, env=None):
    env = {"QUORVANE_UPDATE_HOST": host, "SDL_AUDIODRIVER": "dummy", **ENGLISH, **(env or {})}
    env.update(browser.env())
    return Game(exe, xvfb.display, workdir, env=env)


def box_answer(game, box, key):
    """Answers the question box with a key and waits for it to go."""
    game.xdotool("key", "--window", box, key)
    wait_for("the box to close", lambda: box not in game.top_windows())


def quit_from_menu(game, what):
    """EXIT from the menu, the game's window given the keyboard first: the program ends with
    status 0."""
    game.xdotool("windowfocus", game.window)
    e2e_game.quit_from_menu(game, what)


def group_alive(pgid):
    """True while a live process (not a zombie) is in the process group."""
    return bool(group_members(pgid))


def question_processes(parent_pid):
    """The game's question processes: its children started with the hidden argument."""
    return box_processes(parent_pid, "--ask-yes-no")


# ---------------------------------------------------------------------------------------

def test_box(exe, workdir):
    # X only: a Wayland desktop around the test must not get the boxes.
    env = {k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}
    env["ASAN_OPTIONS"] = ASAN

    def ask(extra_env=None, args=("--ask-yes-no",)):
        return subprocess.Popen([exe, *args], env={**env, **(extra_env or {})},
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)

    r = subprocess.run([exe, "--help"], env=env, capture_output=True, text=True, timeout=20)
    check(r.returncode == 0 and "ask" not in r.stdout, "--help does not show the hidden argument")

    nodisplay = {k: v for k, v in env.items()
                 if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    r = subprocess.run([exe, "--ask-yes-no"], env=nodisplay, input=b"Confirm\0Text",
                       capture_output=True, timeout=20)
    check(r.returncode == 2, "no display: the box process answers 2 (%d)" % r.returncode)

    xvfb = Xvfb()
    try:
        probe = Game.__new__(Game)  # only for its X helpers
        probe.display, probe.proc = xvfb.display, None

        for payload, what in ((b"Confirm, no separator", "a question without its separator"),
                              (b"Confirm\0one\0Yes\0No\0Maybe", "a question with three buttons"),
                              (b"Confirm\0one\0", "a question with a button without a word"),
                              (b"C\0" + b"x" * 5000, "a question over the size limit")):
            p = ask({"DISPLAY": xvfb.display})
            p.communicate(payload, timeout=20)
            check(p.returncode == 2, "%s: 2 and no box (%d)" % (what, p.returncode))
        check(not any("Confirm" in name or name == "C" for name in probe.top_windows().values()),
              "no box was shown for a garbled question")

        # In English with the buttons' words left out, and in Russian with them.
        for key, status, args, payload in (
                ("Return", 0, ("--ask-yes-no",), "Confirm\0Go?\nYes or no"),
                ("Escape", 1, ("--scale", "3", "--ask-yes-no", "--help"),
                 "Confirm\0Go?\nYes or no\0Yes\0No"),
                ("Return", 0, ("--ask-yes-no",), "Подтверждение\0Перейти?\nДа или нет\0Да\0Нет"),
                ("Escape", 1, ("--ask-yes-no",), "Подтверждение\0Перейти?\nДа или нет\0Да\0Нет")):
            p = ask({"DISPLAY": xvfb.display}, args)
            p.stdin.write(payload.encode())
            p.stdin.close()
            caption = payload.split("\0")[0]

            def find():
                if p.poll() is not None:
                    raise Failure("the box process ended early with %s" % p.returncode)
                try:
                    return probe.find_box_named(caption, timeout=0.2)
                except Failure:
                    return None

            box = wait_for("the box", find, timeout=30)
            probe.xdotool("key", "--window", box, key)
            try:
                code = p.wait(15)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
                raise Failure("the box process did not end after " + key)
            check(code == status, "%s on the box %s: status %d (%s)"
                  % (key, caption, status, " ".join(args)))
    finally:
        xvfb.close()


def test_yes(exe, workdir):
    xvfb = Xvfb()
    server = UpdateServer(NEWER)
    browser = FakeBrowser(workdir)
    # A file the game holds open the whole run, which the browser must not get.
    ticks = os.path.join(workdir, "ticks.txt")
    game = start_game(exe, xvfb, workdir, server.host, browser, env={"QUORVANE_TICK_LOG": ticks})
    try:
        with game:
            game.open()
            box = game.find_box("Confirm")
            check(game.top_windows()[box] == "Confirm", "a newer version: the question's box, 'Confirm'")
            check(server.requests == [PAGE_PATH], "one request for the page (%r)" % server.requests)
            game.xdotool("windowmove", "--sync", box, "0", "600")  # no longer over the menu
            wait_entry(game, MENU_START, "the menu is drawn while the box is open")

            game.xdotool("windowfocus", game.window)
            game.key("Down")
            time.sleep(0.5)
            check(framed_entry(game.grab()) == MENU_START,
                  "Down to the game window is ignored while the box is open")
            game.key("Return")
            time.sleep(0.5)
            check(framed_entry(game.grab()) == MENU_START, "so is Enter: the menu stays")

            # Hidden and shown again, the window draws its picture anew.
            game.xdotool("windowunmap", "--sync", game.window)
            game.xdotool("windowmap", "--sync", game.window)
            wait_entry(game, MENU_START, "the window repaints the menu after being uncovered")

            check(box in game.top_windows() and browser.opened() is None, "the box is still open")
            box_answer(game, box, "Return")
            opened = wait_for("the browser", browser.opened)
            time.sleep(0.3)  # a second opening would show up here
            check(browser.opened() == "1\n%s\n" % LINK, "Return answers Yes: xdg-open gets exactly %s (%r)"
                  % (LINK, browser.opened()))
            check(opened is not None, "the link was opened once")
            held = browser.descriptors()
            check(ticks not in held and not any(t.startswith(("socket:", "pipe:")) for t in held),
                  "nothing of the game's is open in the browser (%r)" % held)

            game.xdotool("windowfocus", game.window)
            game.key("Down")
            wait_entry(game, MENU_COMPUTER, "after the box the game takes keys again")
            check(not question_processes(game.proc.pid), "no question process is left")
            game.key("Up")
            wait_entry(game, MENU_START, "Up frames START")
            quit_from_menu(game, "EXIT ends the program with status 0")
            check(server.requests == [PAGE_PATH], "one request in the whole run")
    finally:
        server.close()
        xvfb.close()


def test_no(exe, workdir):
    xvfb = Xvfb()
    server = UpdateServer(NEWER)
    browser = FakeBrowser(workdir)
    try:
        game = start_game(exe, xvfb, workdir, server.host, browser)
        with game:
            game.open()
            box = game.find_box("Confirm")
            game.xdotool("windowmove", "--sync", box, "0", "600")
            wait_entry(game, MENU_START, "the menu beside the box")
            box_answer(game, box, "Escape")
            game.xdotool("windowfocus", game.window)
            game.key("Down")
            wait_entry(game, MENU_COMPUTER, "Escape answers No and the game takes keys again")
            time.sleep(1.0)
            check(browser.opened() is None, "No opens nothing")
            check(not any(n == "Confirm" for n in game.top_windows().values()),
                  "the question is asked once per run")
            game.key("Up")
            wait_entry(game, MENU_START, "Up frames START")
            quit_from_menu(game, "EXIT ends the program with status 0")

        # Ended from outside while the box is open: the box goes with the game, at once.
        game = start_game(exe, xvfb, workdir, server.host, browser)
        with game:
            game.open()
            box = game.find_box("Confirm")
            boxes = wait_for("the question process", lambda: question_processes(game.proc.pid))
            game.xdotool("windowmove", "--sync", box, "0", "600")
            wait_entry(game, MENU_START, "the menu beside the box")
            check(all(group_alive(p) for p in boxes), "the box process leads a group of its own")
            t0 = time.monotonic()
            game.proc.send_signal(signal.SIGTERM)
            check(game.wait_exit(5) == 0, "SIGTERM with the box open ends the program with status 0")
            check(time.monotonic() - t0 < 3, "at once (%.2f s)" % (time.monotonic() - t0))
            wait_for("the box's processes to end", lambda: not any(group_alive(p) for p in boxes),
                     timeout=5)
            check(True, "the question's processes ended with the game")
            wait_for("the box to go", lambda: box not in game.top_windows(), timeout=5)
            check(True, "and its box is gone")
            check(browser.opened() is None, "nothing was opened")
    finally:
        server.close()
        xvfb.close()


def test_same(exe, workdir):
    xvfb = Xvfb()
    browser = FakeBrowser(workdir)
    try:
        server = UpdateServer(SAME)
        game = start_game(exe, xvfb, workdir, server.host, browser)
        try:
            with game:
                game.open()
                wait_for("the request", lambda: server.requests)
                wait_entry(game, MENU_START, "the menu with START framed")
                time.sleep(1.5)  # time enough for a box to appear
                check(not any(n == "Confirm" for n in game.top_windows().values()),
                      "the page names v.1.1: no question")
                check(not question_processes(game.proc.pid), "no question process")
                game.key("Down")
                wait_entry(game, MENU_COMPUTER, "the game takes keys")
                game.key("Up")
                wait_entry(game, MENU_START, "Up frames START")
                quit_from_menu(game, "EXIT ends the program with status 0")
                check(browser.opened() is None, "nothing was opened")
        finally:
            server.close()

        # A server that takes the request and never answers: the check waits up to its
        # bound in the background, and nothing else does.
        silent = SilentServer()
        t0 = time.monotonic()
        game = start_game(exe, xvfb, workdir, silent.host, browser)
        try:
            with game:
                game.open()
                wait_entry(game, MENU_START, "a silent server: the menu comes up")
                menu_after = time.monotonic() - t0
                wait_for("the request to reach the server", lambda: silent.accepted == 1, timeout=5)
                check(silent.closed_by_peer == 0, "while the request waits for its answer")
                check(menu_after < 4.0, "at once (%.2f s after launch)" % menu_after)
                game.key("Down")
                wait_entry(game, MENU_COMPUTER, "the game takes keys while the request waits")
                choose_entry(game, MENU_EXIT, MENU_COMPUTER)
                t1 = time.monotonic()
                check(game.wait_exit(5) == 0, "EXIT ends the program with status 0")
                ended = time.monotonic()
                check(ended - t1 < 2.0, "at once (%.2f s), the request still in flight" % (ended - t1))
                check(ended - t0 < 9.0, "well before the request's own bound (%.2f s)" % (ended - t0))
                wait_for("the connection to close", lambda: silent.closed_by_peer == 1, timeout=5)
                check(True, "the game dropped the connection as it ended")
        finally:
            silent.close()
    finally:
        xvfb.close()


def start_battle_before_the_page(game, server):
    """Enter on the menu at once: a battle before the page comes; then waits for the page."""
    game.open()
    wait_entry(game, MENU_START, "the menu while the server takes its time")
    game.key("Return")
    wait_for("the arena", lambda: in_battle(game.grab()))
    check(not server.served, "a battle begins before the page has come")
    wait_for("the page to be served", lambda: server.served, timeout=10)


def no_question_until(game, deadline):
    while time.monotonic() < deadline:
        if (any(n == "Confirm" for n in game.top_windows().values())
                or question_processes(game.proc.pid)):
            raise Failure("the question came during the battle")
        time.sleep(0.1)


def test_battle(exe, workdir):
    xvfb = Xvfb()
    browser = FakeBrowser(workdir)
    try:
        # The question waits for the pause.
        server = UpdateServer(NEWER, delay=2.5)
        game = start_game(exe, xvfb, workdir, server.host, browser)
        try:
            with game:
                start_battle_before_the_page(game, server)
                clock = clock_box(game.grab())
                no_question_until(game, server.served[0] + 2.0)
                check(True, "no question during the battle, 2 s after the page came")
                shot = game.grab()
                check(in_battle(shot) and clock_box(shot) != clock, "the battle runs on: its clock counts")

                game.key("Escape")
                box = game.find_box("Confirm")
                check(True, "Esc pauses the battle, and the question comes")
                game.xdotool("windowmove", "--sync", box, "0", "600")  # not over the game's picture
                check(game.grab().differ(shot, 0, 165, 303, 194) > 304 * 30 // 3,
                      "the pause band is shown behind the box")
                box_answer(game, box, "Escape")
                game.xdotool("windowfocus", game.window)
                game.key("Return")
                wait_for("the band to go", lambda: game.grab().differ(shot, 0, 165, 303, 194) < 300)
                check(True, "after No, Enter resumes the battle")
                time.sleep(0.5)
                check(not any(n == "Confirm" for n in game.top_windows().values())
                      and not question_processes(game.proc.pid), "the question is asked once")
                check(browser.opened() is None, "No opens nothing")
                game.key("Escape")
                time.sleep(0.3)
                game.key("F10")
                wait_entry(game, MENU_START, "F10 from the pause returns to the menu")
                quit_from_menu(game, "EXIT ends the program with status 0")
                check(server.requests == [PAGE_PATH], "one request in the whole run")
        finally:
            server.close()

        # The question waits for the round's end: player 1 stays on its own bomb, and the
        # clock, cut after the death, ends the round a few seconds later.
        server = UpdateServer(NEWER, delay=2.5)
        game = start_game(exe, xvfb, workdir, server.host, browser)
        try:
            with game:
                start_battle_before_the_page(game, server)
                no_question_until(game, server.served[0] + 1.0)
                game.keydown("q")
                dropped = time.monotonic()
                time.sleep(0.15)
                game.keyup("q")
                box = game.find_box("Confirm", timeout=20)
                waited = time.monotonic() - dropped
                check(waited > 6.0, "the question comes when the round is over, %.1f s after the "
                      "bomb (fuse and cut clock)" % waited)
                box_answer(game, box, "Escape")
                game.xdotool("windowfocus", game.window)
                over = clock_box(game.grab())
                game.key("Return")
                wait_for("the next round's clock", lambda: clock_box(game.grab()) != over)
                check(in_battle(game.grab()), "after No, Enter starts the next round")
                game.proc.send_signal(signal.SIGTERM)
                check(game.wait_exit(5) == 0, "SIGTERM ends the program with status 0")
        finally:
            server.close()
    finally:
        xvfb.close()


def test_long(exe, workdir):
    # 200 of the widest letters, the most the check takes for a version.
    page = b"<html><body>[tv]v.1.2" + b"W" * 195 + b"[tvk] [silk]" + LINK.encode() + b"[ksilk]</body></html>"
    xvfb = Xvfb()  # 1024 pixels wide
    server = UpdateServer(page)
    browser = FakeBrowser(workdir)
    game = start_game(exe, xvfb, workdir, server.host, browser)
    try:
        with game:
            game.open()
            box = game.find_box("Confirm")
            out = game.xdotool("getwindowgeometry", "--shell", box) or ""
            width = int(dict(l.split("=", 1) for l in out.splitlines() if "=" in l).get("WIDTH", 0))
            check(0 < width < 640, "a long version: the box is %d pixels wide" % width)
            box_answer(game, box, "Escape")
            quit_from_menu(game, "EXIT ends the program with status 0")
            check(browser.opened() is None, "No opens nothing")
    finally:
        server.close()
        xvfb.close()


def main():
    modes = {"box": test_box, "yes": test_yes, "no": test_no, "same": test_same,
             "battle": test_battle, "long": test_long}
    return run_mode(__doc__, modes, ("xdotool", "xwininfo", "import"), "quorvane-e2e-update-")


if __name__ == "__main__":
    sys.exit(main())
