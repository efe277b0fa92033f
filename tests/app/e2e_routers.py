#!/usr/bin/env python3
"""Online play through home routers: two home networks in network namespaces, each behind a
router doing NAT, the "internet" between them (tests/net/home_networks.py; root only). Both
games share one virtual X display.

  e2e_routers.py upnp EXE SIM   the host's router runs miniupnpd: the host opens its port
                                through it and shows a join code; the joiner, behind the other
                                router, joins with that code; a round is played and left with
                                F10; both replays verify and hold the same lines but for the
                                header; the router's mapping is gone after the host ends
  e2e_routers.py none EXE SIM   no UPnP on the router: the host says plainly that no router
                                answered, what to do, and its addresses on its own network

Exits 77 (skipped) when not root, without Xvfb or a tool the world needs; 0 when every check
passed, 1 otherwise.
"""

import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "net"))
from e2e_game import (ASAN, ENGLISH, SKIP, Failure, Game, Xvfb, check, in_battle,  # noqa: E402
                      wait_for)
from e2e_online import CAPTION, close_boxes, lines_of, press, replay_of, title  # noqa: E402
import home_networks  # noqa: E402

# A line of `upnpc -l`: the router forwards UDP 41414 to the host's 41414.
MAPPING = r"UDP\s+41414->192\.168\.1\.2:41414\b"


def start(world, place, exe, display, workdir, name, args):
    """One game inside a namespace, with settings and replays of its own in workdir/name."""
    home = os.path.join(workdir, name)
    os.makedirs(home, exist_ok=True)
    argv = world.command(place, [exe, "--scale", "1", *args])
    game = Game(argv[0], display, home, args=argv[1:],
                env={"XDG_DATA_HOME": os.path.join(home, "data"),
                     "XDG_CONFIG_HOME": os.path.join(home, "config"), **ENGLISH})
    game.name = name
    return game


def stderr_match(game, pattern, what, timeout=20):
    return wait_for(what, lambda: re.search(pattern, game.stderr()), timeout)


def test_upnp(exe, sim, workdir):
    xvfb = Xvfb()
    try:
        with home_networks.HomeNetworks(router_a="upnp") as world:
            host = start(world, "host", exe, xvfb.display, workdir, "host", ["--host"])
            with host:
                host.window = host.find_window("Waiting for the other player")
                found = stderr_match(host, r"join code (\S+) \(internet address ([\d.]+):(\d+)",
                                     "the host's join code")
                code, public, port = found.group(1), found.group(2), int(found.group(3))
                check(public == world.address("router_a_public") and port == 41414,
                      "the router forwards %s:%d, its own outside address" % (public, port))
                check(re.search(MAPPING, world.run("host", ["upnpc", "-l"]).stdout),
                      "the router lists the mapping to the host")
                join = start(world, "joiner", exe, xvfb.display, workdir, "join", ["--join", code])
                with join:
                    join.window = join.find_window("Playing online as player 2")
                    wait_for("the host to play", lambda: title(host).startswith(
                        CAPTION + "Playing online as player 1"))
                    check(True, "the joiner behind the other router joins with the code %s" % code)
                    host.xdotool("windowmove", "--sync", host.window, "0", "0")
                    join.xdotool("windowmove", "--sync", join.window, "400", "0")
                    for game in (host, join):
                        wait_for("the arena of " + game.name, lambda: in_battle(game.grab()))
                    time.sleep(1.5)
                    press(host, "Escape")
                    time.sleep(0.5)
                    press(host, "F10")
                    for game in (host, join):
                        wait_for("the end in the caption of " + game.name,
                                 lambda: title(game) == CAPTION + "Player 1 has given the match up")
                    close_boxes(host, 2)
                    statuses = (host.wait_exit(20), join.wait_exit(20))
                    check(statuses == (0, 0), "both programs end with status 0 (%s)"
                          % (statuses,))
            wait_for("the mapping removed", lambda: not re.search(
                MAPPING, world.run("host", ["upnpc", "-l"]).stdout), timeout=15)
            check(True, "the host's end removes the router's mapping")
        paths = [replay_of(host), replay_of(join)]
        check(all(paths), "each machine has its replay")
        for path in paths:
            verdict = subprocess.run([sim, "--verify", path], capture_output=True, text=True,
                                     timeout=120, env={**os.environ, "ASAN_OPTIONS": ASAN})
            check(verdict.returncode == 0, "quorvane-sim --verify accepts %s: %s"
                  % (os.path.basename(path), verdict.stdout + verdict.stderr))
        bodies = [[line for line in lines_of(p) if not line.startswith("# ")] for p in paths]
        check(bodies[0] == bodies[1], "the two replays hold the same lines but for the header")
    finally:
        xvfb.close()


def test_none(exe, sim, workdir):
    xvfb = Xvfb()
    try:
        with home_networks.HomeNetworks(router_a="none") as world:
            host = start(world, "host", exe, xvfb.display, workdir, "host", ["--host"])
            with host:
                host.window = host.find_window("Waiting for the other player")
                asking = host.grab()
                stderr_match(host, r"the router did not forward UDP port 41414: no router "
                             r"answered.*forward it by hand or play over a VPN",
                             "the plain message", timeout=15)
                check(True, "the host says no router answered and what to do")
                local = world.address("host")
                stderr_match(host, r"on this network, join at %s:41414 \(join code \S+\)"
                             % re.escape(local), "the local address")
                check(True, "the host names its address on its own network, with its code")
                wait_for("the screen to say so", lambda: host.grab().differ(
                    asking, 0, 100, 303, 363) > 200)
                check(True, "the host's screen changes from asking to the plain message")
                host.key("Escape")
                check(host.wait_exit(15) == 0, "Esc gives the wait up")
    finally:
        xvfb.close()


def main():
    modes = {"upnp": test_upnp, "none": test_none}
    if len(sys.argv) != 4 or sys.argv[1] not in modes:
        print(__doc__, file=sys.stderr)
        return 2
    why = home_networks.available("upnp" if sys.argv[1] == "upnp" else "none")
    if why:
        print("skipped: " + why)
        return SKIP
    import shutil
    import tempfile
    for tool in ("Xvfb", "xdotool", "import", "upnpc"):
        if not shutil.which(tool):
            print("skipped: no " + tool)
            return SKIP
    exe, sim = (os.path.abspath(p) for p in sys.argv[2:])
    with tempfile.TemporaryDirectory(prefix="quorvane-e2e-routers-") as workdir:
        try:
            modes[sys.argv[1]](exe, sim, workdir)
        except (Failure, subprocess.TimeoutExpired) as e:
            print("FAILED:", e, file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
