#!/usr/bin/env python3
"""quorvane-sim through a pipe, one line at a time: another program plays player 1 against
the computer, reading each dump before it sends its next line. Every line is answered
before the script ends, so the simulator must act on each line as it comes and flush every
dump."""
import select
import subprocess
import sys
import time


def read_dump(proc, timeout=10.0):
    """The lines of one dump, up to its 'end', read as they come; fails after the timeout."""
    lines, buffer = [], b""
    deadline = time.monotonic() + timeout
    fd = proc.stdout.fileno()
    while True:
        while b"\n" in buffer:
            line, buffer = buffer.split(b"\n", 1)
            lines.append(line.decode())
            if line == b"end":
                assert not buffer, "nothing follows a dump before the next line is sent"
                return lines
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            sys.exit("no whole dump within %.0f s (got %r)" % (timeout, lines[:2]))
        chunk = __import__("os").read(fd, 65536)
        if not chunk:
            sys.exit("the simulator ended early")
        buffer += chunk


def send(proc, *lines):
    proc.stdin.write(("\n".join(lines) + "\n").encode())
    proc.stdin.flush()


def position(dump, who):
    words = next(l for l in dump if l.startswith(who + " ")).split()
    return int(words[2]), int(words[4])


def main():
    sim = sys.argv[1]
    proc = subprocess.Popen([sim], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        send(proc, "draws " + " ".join(["1"] * 3000), "down 13", "computer 2 hard 11", "dump")
        first = read_dump(proc)
        assert first[0].startswith("screen 2 "), first[0]
        # Player 1 walks right a cell at a time while the computer plays player 2; each
        # step waits for the dump of the last.
        moved = False
        start2 = position(first, "p2")
        for _ in range(10):
            send(proc, "down 72", "tick 8", "up 72", "tick 20", "dump")
            dump = read_dump(proc)
            moved = moved or position(dump, "p2") != start2
        assert position(dump, "p1")[0] > 24, "player 1 walked right"
        assert moved, "the computer moved player 2"
        proc.stdin.close()
        assert proc.wait(timeout=10) == 0
    finally:
        if proc.poll() is None:
            proc.kill()
    print("ok: quorvane-sim answered every line through the pipe")


if __name__ == "__main__":
    main()
