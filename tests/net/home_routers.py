#!/usr/bin/env python3
"""The game's port opened through a home router (run by ctest as root; 77: skipped).

In the world of home_networks.py the port mapping probe runs in the host's home:
  1. router A with UPnP and NAT-PMP: the port is opened by UPnP with the router's public
     address, listed by the router, reached by a datagram from the joiner's home (through router
     B's NAT and the internet), the lease renewed, and the mapping gone after close;
  2. router A with NAT-PMP alone: the same by NAT-PMP;
  3. router A without miniupnpd: "no router answered" within the bound, and nothing from the
     joiner gets in.
Usage: home_routers.py PROBE
"""

import os
import queue
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import home_networks  # noqa: E402
from home_networks import HomeNetworks  # noqa: E402

PUBLIC_A = home_networks.ADDRESSES["router_a_public"]
PUBLIC_B = home_networks.ADDRESSES["router_b_public"]
HOST = home_networks.ADDRESSES["host"]
NO_ROUTER_BOUND = 6.0  # seconds: 2 s for each protocol at most, and a margin


class Probe:
    """The probe inside the host's home, read line by line with a bound on every wait."""

    def __init__(self, world, probe, port, *flags):
        self.process = world.popen("host", [probe, str(port)] + list(flags),
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def expect(self, prefix, timeout=60):
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("no line %r within %d s" % (prefix, timeout))
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                raise AssertionError("the probe ended before %r: %s" % (
                    prefix, self.process.stderr.read()[-2000:]))
            print("  probe:", line)
            if line.startswith(prefix):
                return line

    def say(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()


def send_from_joiner(world, port, text):
    """A few datagrams from the joiner's home to router A's public address."""
    script = ("import socket,time\n"
              "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
              "for _ in range(5):\n"
              "    s.sendto(%r.encode(),(%r,%d)); time.sleep(0.2)\n" % (text, PUBLIC_A, port))
    world.run("joiner", [sys.executable, "-c", script], check=True)


def listed_by_router(world, port):
    """Whether router A forwards `port` (its rules, and its own list through UPnP)."""
    return ("--dport %d " % port) in world.router_a_rules()


def check(condition, what):
    if not condition:
        raise AssertionError(what)
    print("ok:", what)


def through_router(probe_path, router, port, protocol):
    print("== router A with %s" % router)
    with HomeNetworks(router_a=router) as world:
        probe = Probe(world, probe_path, port, "--lease", "4", "--wait", "20")
        status = probe.expect("status").split()
        check(status[1:6] == ["open", "none", PUBLIC_A, str(port), protocol],
              "opened by %s at %s:%d" % (protocol, PUBLIC_A, port))
        probe.expect("ready")
        check(listed_by_router(world, port), "router A forwards the port")
        if protocol == "UPnP":
            listing = world.run("host", ["upnpc", "-l"]).stdout
            check("%d->%s:%d" % (port, HOST, port) in listing,
                  "upnpc -l lists the mapping")
        send_from_joiner(world, port, "hello-from-the-joiner")
        received = probe.expect("received", timeout=30)
        check(received == "received hello-from-the-joiner from " + PUBLIC_B,
              "the joiner's datagram arrived through both routers")
        time.sleep(3)  # a lease of 4 s is renewed at 2 s
        probe.say("renewals")
        renewals = int(probe.expect("renewals").split()[1])
        check(renewals >= 1, "the lease was renewed")
        probe.say("close")
        check(probe.expect("closed", timeout=40) == "closed", "the mapper closed")
        check(not listed_by_router(world, port), "router A no longer forwards the port")
        check(probe.process.wait(timeout=30) == 0, "the probe ended cleanly")


def without_router(probe_path, port):
    print("== router A without miniupnpd")
    with HomeNetworks(router_a="none") as world:
        probe = Probe(world, probe_path, port, "--wait", "3")
        status = probe.expect("status").split()
        check(status[1:3] == ["failed", "no-router-answered"], "no router answered")
        check(float(status[6]) < NO_ROUTER_BOUND,
              "said within %g s (%s s)" % (NO_ROUTER_BOUND, status[6]))
        probe.expect("ready")
        send_from_joiner(world, port, "knock")
        check(probe.expect("nothing received", timeout=30) == "nothing received",
              "nothing from the joiner got in")
        probe.say("close")
        check(probe.expect("closed", timeout=30) == "closed", "the mapper closed")
        check(probe.process.wait(timeout=30) == 0, "the probe ended cleanly")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    reason = home_networks.available("upnp")
    if reason:
        print("skipped:", reason)
        return 77
    probe = os.path.abspath(sys.argv[1])
    through_router(probe, "upnp", 41414, "UPnP")
    through_router(probe, "natpmp", 41415, "NAT-PMP")
    without_router(probe, 41416)
    print("all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
