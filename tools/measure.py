#!/usr/bin/env python3
"""Measures the game under a virtual X display: the tick period over ten seconds of battle,
CPU use on the menu and in a battle, the time from launch to the first menu picture, and
peak memory.

  tools/measure.py [--exe build/release/quorvane] [--scale N] [--launches N] [--battle S]

The program logs its moments when QUORVANE_TICK_LOG names a file (one line each,
"<what> <ns of the monotonic clock>": start, window, created, menu, tick, second); CPU
time and memory come from /proc/<pid>. Needs Xvfb and xdotool.
"""

import argparse
import os
import select
import statistics
import subprocess
import sys
import tempfile
import time

TICK_MS = 35.0
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def start_xvfb():
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp"], pass_fds=[write_end],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 20
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], max(deadline - time.monotonic(), 0))
        if not ready:
            proc.kill()
            sys.exit("Xvfb did not start")
        chunk = os.read(read_end, 16)
        if not chunk:
            sys.exit("Xvfb ended at start")
        number += chunk
    os.close(read_end)
    return proc, ":" + number.decode().strip()


def cpu_seconds(pid, tid=None):
    path = "/proc/%d/stat" % pid if tid is None else "/proc/%d/task/%d/stat" % (pid, tid)
    with open(path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime + stime


def status_kb(pid, key):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def read_log(path):
    events = []
    try:
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 2:
                    events.append((parts[0], int(parts[1])))
    except FileNotFoundError:
        pass
    return events


def wait_until(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.01)
    sys.exit("timed out waiting for " + what)


class Run:
    def __init__(self, exe, display, workdir, scale, extra_env):
        self.display = display
        self.log = os.path.join(workdir, "ticks-%d.log" % time.monotonic_ns())
        env = dict(os.environ, DISPLAY=display, QUORVANE_TICK_LOG=self.log,
                   SDL_AUDIODRIVER="dummy", QUORVANE_UPDATE_HOST="", TMPDIR=workdir)
        env.pop("WAYLAND_DISPLAY", None)
        env.update(extra_env)
        self.launched = time.monotonic_ns()
        self.proc = subprocess.Popen([exe, "--scale", str(scale)], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = None

    def events(self, name=None):
        return [t for (n, t) in read_log(self.log) if name is None or n == name]

    def menu_ms(self):
        menu = wait_until(lambda: self.events("menu"), 20, "the first menu picture")
        return (menu[0] - self.launched) / 1e6

    def stages_ms(self):
        """Milliseconds from the launch to each start-up step the program logged."""
        stages = {}
        for name, t in read_log(self.log):
            if name in ("start", "video", "renderer", "window", "created", "menu") and name not in stages:
                stages[name] = (t - self.launched) / 1e6
        return stages

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.display),
                              capture_output=True, text=True, timeout=10).stdout.strip()

    def focus(self):
        self.window = wait_until(
            lambda: self.xdotool("search", "--onlyvisible", "--name", r"^Quorvane v\.1\.1$").split(),
            20, "the window")[0]
        self.xdotool("windowfocus", self.window)

    def keys(self, *keys):
        self.xdotool("key", *keys)

    def cpu_over(self, seconds):
        """Percent of a core over the time: the whole process, and its main thread alone
        (the window's thread; the rest is the sound mixer's)."""
        pid = self.proc.pid
        c0, m0, t0 = cpu_seconds(pid), cpu_seconds(pid, pid), time.monotonic()
        time.sleep(seconds)
        c1, m1, t1 = cpu_seconds(pid), cpu_seconds(pid, pid), time.monotonic()
        return 100.0 * (c1 - c0) / (t1 - t0), 100.0 * (m1 - m0) / (t1 - t0)

    def quit(self):
        self.keys("Escape", "F10", "Down", "Down", "Return")
        try:
            return self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            return None


def tick_figures(ticks):
    periods = [(b - a) / 1e6 for a, b in zip(ticks, ticks[1:])]
    # Lateness against the 35 ms grid. The grid's origin is taken from the tick that came
    # earliest relative to it (the least late one), so every lateness is at least 0.
    steps = [round((t - ticks[0]) / 1e6 / TICK_MS) for t in ticks]
    origin = min(t / 1e6 - n * TICK_MS for t, n in zip(ticks, steps))
    late = [t / 1e6 - n * TICK_MS - origin for t, n in zip(ticks, steps)]
    skipped = steps[-1] - (len(ticks) - 1)
    return {
        "count": len(ticks),
        "mean": statistics.mean(periods),
        "worst": max(periods),
        "shortest": min(periods),
        "stdev": statistics.pstdev(periods),
        "late_max": max(late),
        "skipped": skipped,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--exe", default=os.path.join(here, "..", "build", "release", "quorvane"))
    parser.add_argument("--scale", type=int, default=1)
    parser.add_argument("--launches", type=int, default=5, help="launches timed to the first menu")
    parser.add_argument("--menu", type=float, default=5.0, help="seconds of menu measured")
    parser.add_argument("--battle", type=float, default=10.0, help="seconds of battle measured")
    parser.add_argument("--env", action="append", default=[], help="NAME=VALUE for the game")
    args = parser.parse_args()
    extra_env = dict(e.split("=", 1) for e in args.env)

    xvfb, display = start_xvfb()
    try:
        with tempfile.TemporaryDirectory(prefix="quorvane-measure-") as workdir:
            launch = []
            stages = []
            for _ in range(args.launches):
                run = Run(args.exe, display, workdir, args.scale, extra_env)
                launch.append(run.menu_ms())
                stages.append(run.stages_ms())
                run.focus()
                run.keys("Down", "Down", "Return")
                run.proc.wait(10)

            run = Run(args.exe, display, workdir, args.scale, extra_env)
            run.menu_ms()
            run.focus()
            time.sleep(1.0)
            menu_cpu = run.cpu_over(args.menu)

            run.keys("Return")
            time.sleep(1.0)  # the round is under way
            begin = time.monotonic_ns()
            battle_cpu = run.cpu_over(args.battle)
            end = time.monotonic_ns()
            ticks = [t for t in run.events("tick") if begin <= t <= end]
            hwm = status_kb(run.proc.pid, "VmHWM")
            rss = status_kb(run.proc.pid, "VmRSS")
            status = run.quit()
    finally:
        xvfb.terminate()
        xvfb.wait()

    f = tick_figures(ticks)
    print("quorvane at scale %d under Xvfb (%s)" % (args.scale, os.path.relpath(args.exe)))
    print("  launch to first menu picture: median %.0f ms, worst %.0f ms over %d launches"
          % (statistics.median(launch), max(launch), len(launch)))
    print("    (medians from the launch: main() %.0f ms, SDL video %.0f ms, renderer %.0f ms, "
          "window ready %.0f ms, pictures loaded %.0f ms)"
          % tuple(statistics.median(s.get(k, 0) for s in stages)
                  for k in ("start", "video", "renderer", "window", "created")))
    print("  CPU on the menu:   %.2f %% of a core over %.0f s (window thread %.2f %%)"
          % (menu_cpu[0], args.menu, menu_cpu[1]))
    print("  CPU in a battle:   %.2f %% of a core over %.0f s (window thread %.2f %%)"
          % (battle_cpu[0], args.battle, battle_cpu[1]))
    print("  ticks: %d in %.0f s; period mean %.3f ms, worst %.2f ms, shortest %.2f ms, sd %.2f ms"
          % (f["count"], args.battle, f["mean"], f["worst"], f["shortest"], f["stdev"]))
    print("  latest tick against the 35 ms grid: %.2f ms; ticks skipped: %d" % (f["late_max"], f["skipped"]))
    print("  peak memory (VmHWM): %.1f MB; resident at the end %.1f MB" % (hwm / 1024, rss / 1024))
    print("  exit status after the menu's exit: %s" % status)


if __name__ == "__main__":
    main()
