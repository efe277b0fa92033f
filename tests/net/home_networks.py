"""Two home networks and the internet between them, in network namespaces (root only).

    host ──lan── router A ──wan── internet ──wan── router B ──lan── joiner
  192.168.1.2  192.168.1.1 11.0.0.2  11.0.0.1 12.0.0.1  12.0.0.2 192.168.2.1  192.168.2.2

Both routers forward between their sides and hide their home behind their outside address
(iptables-legacy MASQUERADE). Router A may run miniupnpd (UPnP-IGD and NAT-PMP, or NAT-PMP
alone); router B never does. The "internet" addresses exist only inside these namespaces.

    from home_networks import HomeNetworks
    with HomeNetworks(router_a="upnp") as world:        # "upnp", "natpmp" or "none"
        world.run("host", ["upnpc", "-l"])              # subprocess.run inside a namespace
        p = world.popen("joiner", ["./quorvane", ...])  # subprocess.Popen, stopped at exit
        world.address("router_a_public")                # "11.0.0.2"

Every namespace, link and daemon is removed on leaving the block, on an exception, on
SIGTERM/SIGINT and at the interpreter's exit; the namespaces (and their processes) of a run that
was killed outright are removed by the next one.
`available()` says why the world cannot be built here (not root, a tool missing), or None.
"""

import atexit
import os
import shutil
import signal
import subprocess
import tempfile
import time

PLACES = ("host", "router_a", "internet", "router_b", "joiner")

ADDRESSES = {
    "host": "192.168.1.2",
    "router_a_lan": "192.168.1.1",
    "router_a_public": "11.0.0.2",
    "internet_a": "11.0.0.1",
    "internet_b": "12.0.0.1",
    "router_b_public": "12.0.0.2",
    "router_b_lan": "192.168.2.1",
    "joiner": "192.168.2.2",
}

PREFIX = "qvhome"  # namespaces are named PREFIX<pid>-<place>
COMMAND_TIMEOUT = 20  # seconds, for every setup command


def available(router_a="upnp"):
    """None when the world can be built here, else why not."""
    if os.geteuid() != 0:
        return "needs root (network namespaces)"
    tools = ["ip", "iptables-legacy"]
    if router_a != "none":
        tools.append("miniupnpd")
    for tool in tools:
        if shutil.which(tool) is None and not os.path.exists("/usr/sbin/" + tool):
            return "missing " + tool
    return _entering_fails()


def _entering_fails():
    """None when a process can enter a namespace here; else why not (in a chroot whose root is
    no mount point, `ip netns exec` cannot remount /sys)."""
    probe = "%sprobe%d" % (PREFIX, os.getpid())
    ip = _tool("ip")
    try:
        made = subprocess.run([ip, "netns", "add", probe], capture_output=True, text=True,
                              timeout=COMMAND_TIMEOUT)
        if made.returncode != 0:
            return "cannot make a network namespace: " + made.stderr.strip()[:200]
        entered = subprocess.run([ip, "netns", "exec", probe, "true"], capture_output=True,
                                 text=True, timeout=COMMAND_TIMEOUT)
        if entered.returncode != 0:
            return "cannot enter a network namespace here: " + entered.stderr.strip()[:200]
        return None
    finally:
        subprocess.run([ip, "netns", "delete", probe], capture_output=True,
                       timeout=COMMAND_TIMEOUT)


def _tool(name):
    found = shutil.which(name)
    if found:
        return found
    return "/usr/sbin/" + name


def _run_checked(argv, input_text=None):
    result = subprocess.run(argv, input=input_text, capture_output=True, text=True,
                            timeout=COMMAND_TIMEOUT)
    if result.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(argv), result.returncode,
                                                  result.stderr.strip()[:500]))
    return result


def _namespaces():
    result = subprocess.run([_tool("ip"), "netns", "list"], capture_output=True, text=True,
                            timeout=COMMAND_TIMEOUT)
    return [line.split()[0] for line in result.stdout.splitlines() if line.strip()]


def _pid_alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def remove_stale():
    """Removes the namespaces of earlier worlds whose process is gone."""
    for name in _namespaces():
        if not name.startswith(PREFIX):
            continue
        pid_text = name[len(PREFIX):].split("-", 1)[0]
        if pid_text.isdigit() and not _pid_alive(int(pid_text)):
            # Its daemons first (a namespace lives on while a process is in it).
            pids = subprocess.run([_tool("ip"), "netns", "pids", name], capture_output=True,
                                  text=True, timeout=COMMAND_TIMEOUT).stdout.split()
            for pid in pids:
                if pid.isdigit():
                    try:
                        os.kill(int(pid), signal.SIGKILL)
                    except ProcessLookupError:
                        pass
            subprocess.run([_tool("ip"), "netns", "del", name], capture_output=True,
                           timeout=COMMAND_TIMEOUT)


class HomeNetworks:
    def __init__(self, router_a="upnp"):
        if router_a not in ("upnp", "natpmp", "none"):
            raise ValueError("router_a must be upnp, natpmp or none")
        self.router_a = router_a
        self.tag = "%s%d" % (PREFIX, os.getpid())
        self._made = []        # namespaces, in the order made
        self._processes = []   # every Popen started in the world
        self._daemon = None
        self._dir = None
        self._old_handlers = {}
        self.daemon_log = None

    # ---- the world's names -------------------------------------------------------------
    def namespace(self, place):
        if place not in PLACES:
            raise ValueError("no such place: %r" % (place,))
        return "%s-%s" % (self.tag, place)

    @staticmethod
    def address(name):
        return ADDRESSES[name]

    # ---- running things inside ---------------------------------------------------------
    def command(self, place, argv):
        """The argv that runs `argv` inside `place`'s namespace."""
        return [_tool("ip"), "netns", "exec", self.namespace(place)] + list(argv)

    def run(self, place, argv, timeout=COMMAND_TIMEOUT, **kwargs):
        kwargs.setdefault("capture_output", True)
        kwargs.setdefault("text", True)
        return subprocess.run(self.command(place, argv), timeout=timeout, **kwargs)

    def popen(self, place, argv, **kwargs):
        """A process inside `place`, stopped (TERM, then KILL) when the world stops."""
        process = subprocess.Popen(self.command(place, argv), **kwargs)
        self._processes.append(process)
        return process

    # ---- start and stop ----------------------------------------------------------------
    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        reason = available(self.router_a)
        if reason:
            raise RuntimeError("home networks unavailable: " + reason)
        remove_stale()
        for sig in (signal.SIGTERM, signal.SIGINT):
            self._old_handlers[sig] = signal.signal(sig, self._on_signal)
        atexit.register(self.stop)
        try:
            self._build()
        except BaseException:
            self.stop()
            raise

    def _on_signal(self, signum, _frame):
        self.stop()
        raise SystemExit(128 + signum)

    def stop(self):
        """Stops every process and removes every namespace (their links go with them)."""
        for process in reversed(self._processes):
            _stop_process(process)
        self._processes = []
        self._daemon = None
        for name in reversed(self._made):
            subprocess.run([_tool("ip"), "netns", "del", name], capture_output=True,
                           timeout=COMMAND_TIMEOUT)
        self._made = []
        if self._dir is not None:
            shutil.rmtree(self._dir, ignore_errors=True)
            self._dir = None
        for sig, handler in self._old_handlers.items():
            signal.signal(sig, handler)
        self._old_handlers = {}
        atexit.unregister(self.stop)

    # ---- the building ------------------------------------------------------------------
    def _ip(self, place, *args):
        _run_checked(self.command(place, [_tool("ip")] + list(args)))

    def _iptables(self, place, *args):
        _run_checked(self.command(place, [_tool("iptables-legacy")] + list(args)))

    def _link(self, place_a, if_a, place_b, if_b):
        _run_checked([_tool("ip"), "link", "add", if_a, "netns", self.namespace(place_a),
                      "type", "veth", "peer", "name", if_b, "netns", self.namespace(place_b)])

    def _build(self):
        self._dir = tempfile.mkdtemp(prefix=self.tag + "-")
        for place in PLACES:
            _run_checked([_tool("ip"), "netns", "add", self.namespace(place)])
            self._made.append(self.namespace(place))
            self._ip(place, "link", "set", "lo", "up")
        # The links (names are per namespace; made directly inside them).
        self._link("host", "lan0", "router_a", "lan0")
        self._link("router_a", "wan0", "internet", "to_a")
        self._link("internet", "to_b", "router_b", "wan0")
        self._link("router_b", "lan0", "joiner", "lan0")
        plan = [
            ("host", "lan0", ADDRESSES["host"] + "/24"),
            ("router_a", "lan0", ADDRESSES["router_a_lan"] + "/24"),
            ("router_a", "wan0", ADDRESSES["router_a_public"] + "/24"),
            ("internet", "to_a", ADDRESSES["internet_a"] + "/24"),
            ("internet", "to_b", ADDRESSES["internet_b"] + "/24"),
            ("router_b", "wan0", ADDRESSES["router_b_public"] + "/24"),
            ("router_b", "lan0", ADDRESSES["router_b_lan"] + "/24"),
            ("joiner", "lan0", ADDRESSES["joiner"] + "/24"),
        ]
        for place, interface, cidr in plan:
            self._ip(place, "addr", "add", cidr, "dev", interface)
            self._ip(place, "link", "set", interface, "up")
        self._ip("host", "route", "add", "default", "via", ADDRESSES["router_a_lan"])
        self._ip("joiner", "route", "add", "default", "via", ADDRESSES["router_b_lan"])
        self._ip("router_a", "route", "add", "default", "via", ADDRESSES["internet_a"])
        self._ip("router_b", "route", "add", "default", "via", ADDRESSES["internet_b"])
        for place in ("router_a", "internet", "router_b"):
            # /proc/sys/net is the namespace's own (no need of procps' sysctl).
            _run_checked(self.command(place, ["sh", "-c",
                                              "echo 1 > /proc/sys/net/ipv4/ip_forward"]))
        for place in ("router_a", "router_b"):
            self._iptables(place, "-t", "nat", "-A", "POSTROUTING", "-o", "wan0", "-j",
                           "MASQUERADE")
        if self.router_a != "none":
            self._start_miniupnpd()

    def _start_miniupnpd(self):
        # The chains the daemon fills (its iptables backend sees only iptables-legacy's).
        self._iptables("router_a", "-t", "nat", "-N", "MINIUPNPD")
        self._iptables("router_a", "-t", "nat", "-I", "PREROUTING", "-i", "wan0", "-j",
                       "MINIUPNPD")
        self._iptables("router_a", "-t", "nat", "-N", "MINIUPNPD-POSTROUTING")
        self._iptables("router_a", "-t", "nat", "-I", "POSTROUTING", "-o", "wan0", "-j",
                       "MINIUPNPD-POSTROUTING")
        self._iptables("router_a", "-t", "filter", "-N", "MINIUPNPD")
        self._iptables("router_a", "-t", "filter", "-I", "FORWARD", "-i", "wan0", "!", "-o",
                       "wan0", "-j", "MINIUPNPD")
        self._iptables("router_a", "-t", "mangle", "-N", "MINIUPNPD")
        self._iptables("router_a", "-t", "mangle", "-I", "PREROUTING", "-i", "wan0", "-j",
                       "MINIUPNPD")
        config = os.path.join(self._dir, "miniupnpd.conf")
        with open(config, "w") as out:
            out.write("\n".join([
                "ext_ifname=wan0",
                "ext_ip=" + ADDRESSES["router_a_public"],
                "listening_ip=lan0",
                "enable_upnp=" + ("yes" if self.router_a == "upnp" else "no"),
                "enable_natpmp=yes",
                "secure_mode=yes",
                "system_uptime=yes",
                "uuid=3f1c6a52-8e0b-4d57-9a34-51d0c2a7e6b1",
                "allow 1024-65535 192.168.1.0/24 1024-65535",
                "deny 0-65535 0.0.0.0/0 0-65535",
                "",
            ]))
        self.daemon_log = os.path.join(self._dir, "miniupnpd.log")
        log = open(self.daemon_log, "w")
        try:
            self._daemon = self.popen("router_a", [
                _tool("miniupnpd"), "-d", "-f", config,
                "-P", os.path.join(self._dir, "miniupnpd.pid")],
                stdout=log, stderr=subprocess.STDOUT)
        finally:
            log.close()
        # Ready once it listens: NAT-PMP on 5351/udp (and the HTTP port for UPnP).
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if self._daemon.poll() is not None:
                raise RuntimeError("miniupnpd exited: " + self.daemon_text())
            sockets = self.run("router_a", ["ss", "-lunH"]).stdout
            if ":5351" in sockets:
                return
            time.sleep(0.1)
        raise RuntimeError("miniupnpd did not start: " + self.daemon_text())

    def daemon_text(self):
        """The daemon's output so far (for a failure's message)."""
        if not self.daemon_log or not os.path.exists(self.daemon_log):
            return ""
        with open(self.daemon_log, errors="replace") as log:
            return log.read()[-4000:]

    def router_a_rules(self):
        """Router A's forwarding rules made by miniupnpd (iptables-legacy's nat table)."""
        return self.run("router_a", [_tool("iptables-legacy"), "-t", "nat", "-S",
                                     "MINIUPNPD"]).stdout


def _stop_process(process):
    if process.poll() is not None:
        return
    try:
        process.terminate()
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=5)
    except ProcessLookupError:
        pass
