#!/usr/bin/env python3
"""Real online matches between two processes through a jittery, lossy UDP relay on 127.0.0.1.

    relay_matches.py QUORVANE_NET_MEASURE [--quick]

Each match: `quorvane-net-measure --serve 0` (the host) and `--connect RELAY_PORT` (the
joiner), the relay between them adding a delay to every datagram each way, dropping some,
and so reordering them. Phases:
  1. 10 handshakes (short matches of 60 frames) at 40 +- 30 ms each way, no loss;
  2. 10 handshakes at 40 +- 30 ms with 5, 10, 15 and 20 % loss each way;
  3. one longer match (60 s of frames) at 30 +- 10 ms with 15 % loss each way,
     run beside the handshakes.
A match counts when both sides confirm its last frame with the same hash. Prints the figures;
exits 1 when any match fails. Loopback only; every process and the relay are bounded in time
and stopped on the way out.
"""

import heapq
import random
import select
import socket
import subprocess
import sys
import threading
import time

LOOPBACK = "127.0.0.1"


class Relay:
    """One UDP relay: clients talk to its port, each through a socket of its own upstream."""

    def __init__(self, upstream_port, delay, jitter, loss, seed, lifetime):
        self.upstream = (LOOPBACK, upstream_port)
        self.delay, self.jitter, self.loss = delay, jitter, loss
        self.random = random.Random(seed)
        self.front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.front.bind((LOOPBACK, 0))
        self.port = self.front.getsockname()[1]
        self.back = {}  # client address -> socket towards the upstream
        self.client_of = {}  # that socket -> the client address
        self.queue = []  # (due, order, socket, bytes, address)
        self.order = 0
        self.deadline = time.monotonic() + lifetime
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def schedule(self, sock, data, address):
        if self.random.random() < self.loss:
            return
        due = time.monotonic() + self.delay + self.random.uniform(-self.jitter, self.jitter)
        self.order += 1
        heapq.heappush(self.queue, (due, self.order, sock, data, address))

    def run(self):
        try:
            while not self.stopping.is_set() and time.monotonic() < self.deadline:
                now = time.monotonic()
                while self.queue and self.queue[0][0] <= now:
                    _, _, sock, data, address = heapq.heappop(self.queue)
                    try:
                        sock.sendto(data, address)
                    except OSError:
                        pass
                wait = 0.005 if not self.queue else max(0.0, min(0.005, self.queue[0][0] - now))
                sockets = [self.front] + list(self.client_of)
                ready, _, _ = select.select(sockets, [], [], wait)
                for sock in ready:
                    try:
                        data, address = sock.recvfrom(4096)
                    except OSError:
                        continue
                    if sock is self.front:
                        if address not in self.back:
                            up = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                            up.bind((LOOPBACK, 0))
                            self.back[address] = up
                            self.client_of[up] = address
                        self.schedule(self.back[address], data, self.upstream)
                    else:
                        self.schedule(self.front, data, self.client_of[sock])
        finally:
            for sock in [self.front] + list(self.client_of):
                sock.close()

    def stop(self):
        self.stopping.set()
        self.thread.join(timeout=5)


def play(tool, frames, delay, jitter, loss, seed):
    """One match through a relay of its own; (success, a line of what happened)."""
    limit = 40 + frames * 0.07
    host = subprocess.Popen([tool, "--serve", "0", "--frames", str(frames)],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    join = relay = None
    try:
        first = host.stdout.readline().split()
        if len(first) != 3 or first[:2] != ["listening", "on"]:
            return False, "the host did not listen: " + " ".join(first)
        relay = Relay(int(first[2]), delay, jitter, loss, seed, limit + 5)
        join = subprocess.Popen([tool, "--connect", str(relay.port), "--frames", str(frames)],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        outs = []
        for process in (host, join):
            try:
                out, _ = process.communicate(timeout=limit)
            except subprocess.TimeoutExpired:
                process.kill()
                out, _ = process.communicate()
                out += "\n(killed at the time limit)"
            outs.append(out.strip())
        hashes = [line.split("hash ")[1].split(",")[0] for out in outs
                  for line in out.splitlines() if "confirmed" in line and "hash " in line]
        ok = host.returncode == 0 and join.returncode == 0 and len(hashes) == 2 and \
            hashes[0] == hashes[1]
        return ok, " | ".join(" / ".join(out.splitlines()) for out in outs)
    finally:
        for process in (host, join):
            if process is not None and process.poll() is None:
                process.kill()
                process.wait()
        if relay is not None:
            relay.stop()


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    tool = sys.argv[1]
    quick = "--quick" in sys.argv[2:]
    long_frames = 600 if quick else 1715  # 60 s of frames

    results = {}

    def run(name, frames, delay, jitter, loss, seed):
        results[name] = play(tool, frames, delay, jitter, loss, seed)

    long_match = threading.Thread(target=run, args=("long", long_frames, 0.030, 0.010, 0.15, 99))
    long_match.start()
    plan = [("jitter %d" % i, 0.0) for i in range(10)] + \
           [("loss %d %%" % (5 * (1 + i % 4)), 0.05 * (1 + i % 4)) for i in range(10)]
    started = time.monotonic()
    for i, (name, loss) in enumerate(plan):
        run((i, name), 60, 0.040, 0.030, loss, i + 1)
        ok, what = results[(i, name)]
        print("%-10s %s  %s" % (name, "ok    " if ok else "FAILED", what), flush=True)
    long_match.join(timeout=long_frames * 0.07 + 60)
    took = time.monotonic() - started

    jitter_ok = sum(results[(i, n)][0] for i, (n, _) in enumerate(plan[:10]))
    loss_ok = sum(results[(i + 10, n)][0] for i, (n, _) in enumerate(plan[10:]))
    long_ok, long_what = results.get("long", (False, "did not finish"))
    print("\nhandshakes at 40 +- 30 ms: %d of 10; with 5-20 %% loss: %d of 10" %
          (jitter_ok, loss_ok))
    print("match of %d frames at 30 +- 10 ms, 15 %% loss: %s  %s" %
          (long_frames, "ok" if long_ok else "FAILED", long_what))
    print("in %.0f s" % took)
    return 0 if jitter_ok == 10 and loss_ok == 10 and long_ok else 1


if __name__ == "__main__":
    sys.exit(main())
