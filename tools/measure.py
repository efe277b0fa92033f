#!/usr/bin/env python3
"""Measures the game under a virtual X display: the tick period over ten seconds of battle,
CPU use on the menu and in a battle, the time from launch to the first menu picture, and
peak memory; or, with --race, how soon its first picture shows beside another program's.

  tools/measure.py [--exe build/release/quorvane] [--scale N] [--launches N] [--battle S]
  tools/measure.py --race N [--exe ...] [--yardstick /usr/games/xblast-tnt]

The program logs its moments when QUORVANE_TICK_LOG names a file (one line each,
"<what> <ns of the monotonic clock>": start, video, renderer, window, created, shown, menu,
tick, second); CPU time and memory come from /proc/<pid>. Needs Xvfb and xdotool.

--race launches the yardstick and the game in turn, N times each, on one virtual display,
and watches both from outside in the same way (Xlib through ctypes): the moment the
program's window is mapped, and the moment it first holds a picture (4 or more colours
among the pixels at its centre; a blank window has one). The yardstick is Debian's
xblast-tnt, a plain Xlib game (apt-get install xblast-tnt xfonts-75dpi: it needs the
helvetica fonts), only ever launched and watched, never read.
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
        # Settings of the run's own: --scale is remembered, never in the user's file.
        env = dict(os.environ, DISPLAY=display, QUORVANE_TICK_LOG=self.log,
                   SDL_AUDIODRIVER="dummy", QUORVANE_UPDATE_HOST="", TMPDIR=workdir,
                   XDG_CONFIG_HOME=workdir)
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
            if name in ("start", "video", "renderer", "window", "created", "shown", "menu") and name not in stages:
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


class WindowWatch:
    """Watches the display from outside with Xlib (ctypes): the first top-level window
    mapped after start(), and the first moment that window holds a picture."""

    MAP_NOTIFY = 19
    SUBSTRUCTURE_NOTIFY = 1 << 19

    def __init__(self, display):
        import ctypes
        import ctypes.util
        self.ct = ctypes
        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        v = ctypes.c_void_p
        x11.XOpenDisplay.restype = v
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [v]
        x11.XSelectInput.argtypes = [v, ctypes.c_ulong, ctypes.c_long]
        x11.XPending.argtypes = [v]
        x11.XNextEvent.argtypes = [v, v]
        x11.XFlush.argtypes = [v]
        x11.XSync.argtypes = [v, ctypes.c_int]
        x11.XGetImage.restype = v
        x11.XGetImage.argtypes = [v, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XDestroyImage = None
        x11.XGetWindowAttributes.argtypes = [v, ctypes.c_ulong, v]
        x11.XSetErrorHandler.argtypes = [v]
        # A window that goes away between two looks is no error of ours.
        self.handler = ctypes.CFUNCTYPE(ctypes.c_int, v, v)(lambda d, e: 0)
        x11.XSetErrorHandler(ctypes.cast(self.handler, v))
        self.x11 = x11
        self.display = x11.XOpenDisplay(display.encode())
        if not self.display:
            sys.exit("cannot open the display " + display)
        x11.XSelectInput(self.display, x11.XDefaultRootWindow(self.display),
                         self.SUBSTRUCTURE_NOTIFY)
        x11.XSync(self.display, 1)
        self.event = (ctypes.c_long * 24)()

        class XImage(ctypes.Structure):
            _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int),
                        ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                        ("data", ctypes.POINTER(ctypes.c_char)), ("byte_order", ctypes.c_int),
                        ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                        ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]
        self.XImage = XImage

    def size(self, window):
        attributes = (self.ct.c_int * 64)()
        if not self.x11.XGetWindowAttributes(self.display, window, attributes):
            return 0, 0
        return attributes[2], attributes[3]  # x, y, width, height

    def colours(self, window):
        """Distinct colours among the pixels of the window's centre, 128 x 128 at most (small,
        so that a look stays well under a millisecond); 0 when the window cannot be read."""
        width, height = self.size(window)
        w, h = min(width, 128), min(height, 128)
        if w <= 0 or h <= 0:
            return 0
        image = self.x11.XGetImage(self.display, window, (width - w) // 2, (height - h) // 2,
                                   w, h, 0xFFFFFFFF, 2)
        if not image:
            return 0
        im = self.XImage.from_address(image)
        data = self.ct.string_at(im.data, im.bytes_per_line * im.height)
        return len(set(memoryview(data).cast("I")))

    def launch(self, command, env, raised, timeout=10.0):
        """Launches the command (at the default priority when the watcher's was raised) and
        returns (process, ms to the window's map, ms to its first picture), both from the
        launch."""
        while self.x11.XPending(self.display):  # what came before is not this program's
            self.x11.XNextEvent(self.display, self.event)
        launched = time.monotonic_ns()
        proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL,
                                preexec_fn=(lambda: os.setpriority(os.PRIO_PROCESS, 0, 0))
                                if raised else None)
        window = mapped = pictured = None
        deadline = time.monotonic() + timeout
        while pictured is None and time.monotonic() < deadline:
            while self.x11.XPending(self.display):
                self.x11.XNextEvent(self.display, self.event)
                kind = self.ct.cast(self.event, self.ct.POINTER(self.ct.c_int))[0]
                if kind == self.MAP_NOTIFY and window is None:
                    mapped = time.monotonic_ns()
                    window = self.event[5]  # XMapEvent.window
            if window is not None and self.colours(window) >= 4:
                pictured = time.monotonic_ns()
            else:
                time.sleep(0.0005)
        if pictured is None:
            proc.kill()
            proc.wait()
            sys.exit("no picture from %s within %.0f s" % (command[0], timeout))
        return proc, (mapped - launched) / 1e6, (pictured - launched) / 1e6


def race(args, extra_env):
    """--race: the yardstick and the game launched in turn, watched alike."""
    if not os.path.exists(args.yardstick):
        sys.exit("no %s: apt-get install xblast-tnt xfonts-75dpi" % args.yardstick)
    xvfb, display = start_xvfb()
    rows = []
    # The watcher must not wait for a processor while a program works on after its first
    # picture: it looks from a higher priority where it may (as root). The programs keep
    # the default priority.
    try:
        os.setpriority(os.PRIO_PROCESS, 0, -10)
        os.setpriority(os.PRIO_PROCESS, xvfb.pid, -10)
        raised = True
    except PermissionError:
        raised = False
    try:
        watch = WindowWatch(display)
        with tempfile.TemporaryDirectory(prefix="quorvane-race-") as workdir:
            base = dict(os.environ, DISPLAY=display, HOME=workdir)
            base.pop("WAYLAND_DISPLAY", None)
            for _ in range(args.race):
                proc, yard_map, yard_picture = watch.launch([args.yardstick], base, raised)
                proc.kill()
                proc.wait()
                log = os.path.join(workdir, "race.log")
                env = dict(base, QUORVANE_TICK_LOG=log, SDL_AUDIODRIVER="dummy",
                           QUORVANE_UPDATE_HOST="", XDG_CONFIG_HOME=workdir, **extra_env)
                launched = time.monotonic_ns()
                proc, our_map, our_picture = watch.launch([args.exe, "--scale", str(args.scale)],
                                                          env, raised)
                proc.terminate()
                proc.wait()
                logged = dict(read_log(log))
                rows.append((yard_map, yard_picture, our_map, our_picture,
                             (logged.get("menu", launched) - launched) / 1e6))
                time.sleep(0.2)
    finally:
        xvfb.terminate()
        xvfb.wait()
    name = os.path.basename(args.yardstick)
    print("launch to window and first picture, %d launches each in turn on one Xvfb" % len(rows))
    print("  %-12s window mapped median %5.1f ms; first picture median %5.1f ms (best %.1f)"
          % (name, statistics.median(r[0] for r in rows), statistics.median(r[1] for r in rows),
             min(r[1] for r in rows)))
    print("  %-12s window mapped median %5.1f ms; first picture median %5.1f ms (best %.1f);"
          " its own log: menu drawn at %.1f ms"
          % ("quorvane", statistics.median(r[2] for r in rows),
             statistics.median(r[3] for r in rows), min(r[3] for r in rows),
             statistics.median(r[4] for r in rows)))
    if not raised:
        print("  (the watcher could not raise its priority: its own delays are in the figures)")
    ahead = sum(1 for r in rows if r[3] <= r[1])
    print("  quorvane's first picture came no later than %s's in %d of %d turns"
          % (name, ahead, len(rows)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--exe", default=os.path.join(here, "..", "build", "release", "quorvane"))
    parser.add_argument("--scale", type=int, default=1)
    parser.add_argument("--launches", type=int, default=5, help="launches timed to the first menu")
    parser.add_argument("--menu", type=float, default=5.0, help="seconds of menu measured")
    parser.add_argument("--battle", type=float, default=10.0, help="seconds of battle measured")
    parser.add_argument("--env", action="append", default=[], help="NAME=VALUE for the game")
    parser.add_argument("--race", type=int, default=0,
                        help="launch the yardstick and the game in turn N times each")
    parser.add_argument("--yardstick", default="/usr/games/xblast-tnt")
    args = parser.parse_args()
    extra_env = dict(e.split("=", 1) for e in args.env)
    if args.race:
        race(args, extra_env)
        return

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
