#!/usr/bin/env python3
"""A player's network link for benchmarks: a network namespace whose traffic between a client and a
server crosses a relay that delays every packet and a token bucket that limits the rate. Linux, root,
Python's standard library, `ip`, `tc` (tbf); the self-test also needs nginx, curl and openssl.

    python3 bench/link.py --selftest [--profile NAME] [--bulk-mb N] [--count N]
    python3 bench/link.py --profile NAME [-- COMMAND ...]

The first measures every profile (or one) and prints the figures; the second holds a link open
(running COMMAND inside the namespace with TLV_LINK_CLIENT/TLV_LINK_SERVER set, or until Ctrl-C).

Profiles (round-trip time, rate per direction; the rate counts whole IP packets, so a TCP transfer's
payload tops out at 1448/1500 of it):

    dsl    30 ms   16 Mbit/s
    cable  20 ms  100 Mbit/s
    far   150 ms   20 Mbit/s
    zero    0 ms   not shaped, still through the relay: what the relay itself costs

Module use:

    from link import Link, PROFILES
    with Link("dsl") as link:
        server = link.popen(["nginx", "-c", conf])    # listens on link.server_address or 0.0.0.0
        link.run(["curl", "http://%s:8080/x" % link.client_address])
        link.rtt_ms, link.rate_mbit                    # the profile's figures (rate None: unshaped)

`link.prefix` is the argv prefix that runs a command inside the namespace (["ip", "netns", "exec",
name]); `link.popen` and `link.run` are subprocess.Popen and subprocess.run behind it. Servers and
clients both run inside the namespace. A client reaches the server only through `client_address`
(198.18.4.1); connecting to `server_address` (198.18.3.1) or 127.0.0.1 goes over the namespace's
loopback, undelayed. For TLS with SNI, map the test host name to the client address
(`curl --resolve name:443:198.18.4.1`, CURLOPT_RESOLVE); the server sees the name as usual.

Packet path. The relay, a process inside the namespace, owns two TUN devices: link-client holds the
client's own address 198.18.1.1 and the route to 198.18.4.0/24; link-server holds the server's
address 198.18.3.1 and the route to 198.18.2.0/24, the address the server sees clients at.

    client 198.18.1.1 -> 198.18.4.1 : tbf on link-client (upload) -> relay reads it, holds it for
        half the round trip, rewrites it to 198.18.2.1 -> 198.18.3.1, writes it into link-server ->
        the kernel delivers it to the server's socket
    server 198.18.3.1 -> 198.18.2.1 : tbf on link-server (download) -> relay, the same delay,
        198.18.4.1 -> 198.18.1.1 into link-client -> the client's socket

Every packet takes that path, the handshake and each ACK included, so the round trip that TCP
measures (connect, slow start, window growth, ACK pacing) is the profile's, and each direction has
a bucket of its own, filled before the delay as at a real bottleneck. The rewrite adds one to the
third byte of the source address and takes one from the destination's: the sum of the 16-bit words
stays the same, so the IPv4 header checksum and the TCP and UDP checksums (whose pseudo-header
holds both addresses) stay valid without being recomputed. Both directions have the same delay, so
the delay line is one FIFO ordered by due time (monotonic clock); the relay sleeps in select until
the head is due. Only IPv4 packets between those subnets pass; anything else read from a device is
dropped (IPv6 is off in the namespace). ICMP errors quoting a packet keep the unrewritten inner
addresses.

Isolation and clean-up. The namespace (tlvlink-<pid>-<n>) has its loopback and the two devices,
nothing else: no veth, no route out, so no packet reaches any other address. Closing the link (the
end of the with block, an exception, SIGINT, or SIGTERM while no other handler is set) ends the
relay, ends whatever still runs in the namespace, and deletes it; the devices go with the relay. The
relay also ends when its parent dies (its input closes). A namespace of this pattern whose process
is gone is removed when the next link starts.

TCP runs with the machine's default congestion control, which the namespace inherits (bbr here; a
namespace may only pick one of net.ipv4.tcp_allowed_congestion_control, or a socket its own with
TCP_CONGESTION). Debian's nginx offers TLS 1.3 only when `ssl_protocols` names it; without it a
handshake takes two round trips.

Cost. Pure Python, about 10 us of one core per 1500-byte packet with its share of ACKs: 0.5 to
1 Gbit/s at zero delay on two shared cores, a fifth of a core at 100 Mbit/s. A round trip through
the relay costs 0.02 to 0.18 ms more than over loopback, and the timed delays land 0.4 to 1.4 ms
late per round trip (the wake-up of a sleeping process). `--selftest --profile zero` measures it.
"""
import argparse
import atexit
import collections
import fcntl
import gc
import json
import os
import select
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

Profile = collections.namedtuple("Profile", "rtt_ms rate_mbit")
PROFILES = {
    "dsl": Profile(30, 16),
    "cable": Profile(20, 100),
    "far": Profile(150, 20),
    "zero": Profile(0, None),
}

NAME_PREFIX = "tlvlink-"
CLIENT_DEVICE = "link-client"
SERVER_DEVICE = "link-server"
# 198.18.0.0/15 is set aside for benchmarks. The third bytes are chosen so that the relay's rewrite
# (source +1, destination -1) maps 1->2 and 4->3 one way and 3->4 and 2->1 the other.
NET = bytes((198, 18))
CLIENT_LOCAL = "198.18.1.1"   # the client's own address
SERVER_SEES_CLIENT = "198.18.2.1"
SERVER_ADDRESS = "198.18.3.1"
CLIENT_ADDRESS = "198.18.4.1"  # where the client finds the server
MTU = 1500

TUNSETIFF = 0x400454CA
IFF_TUN = 0x0001
IFF_NO_PI = 0x1000


def tbf_arguments(rate_mbit, rtt_ms):
    """tc tbf arguments for `rate_mbit`. The bucket holds 2 ms of the rate (at least four packets)
    so that the timer's wake-ups do not lose rate; the queue holds a round trip of it (at least
    50 ms), so a single TCP flow fills the link without losses from a queue shorter than its
    window."""
    burst = max(4 * MTU, rate_mbit * 1000000 // 8 // 500)
    return ["tbf", "rate", "%dmbit" % rate_mbit, "burst", str(burst), "latency", "%dms" % max(50, rtt_ms)]


def _subnet(address):
    return address.rsplit(".", 1)[0] + ".0/24"


def _ip(*argv, check=True, **kw):
    return subprocess.run(["ip", *argv], check=check, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, **kw)


def _namespaces():
    return [line.split()[0] for line in _ip("netns", "list").stdout.splitlines() if line.strip()]


def _end_namespace(name):
    """Ends every process inside namespace `name` (TERM, then KILL after two seconds) and deletes it."""
    deadline = time.monotonic() + 2
    sig = signal.SIGTERM
    while True:
        pids = [int(p) for p in _ip("netns", "pids", name, check=False).stdout.split()]
        if not pids:
            break
        if time.monotonic() > deadline:
            sig = signal.SIGKILL
        for pid in pids:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        time.sleep(0.05)
    _ip("netns", "delete", name, check=False)


# Names of the links this process has open, and the SIGTERM handler they replaced.
_open_names = set()
_replaced_term = None


def remove_stale():
    """Deletes the namespaces of this pattern whose process has ended (a crashed run; one named
    after this process but not open here is a crashed run's whose number came round again)."""
    for name in _namespaces():
        owner = name[len(NAME_PREFIX):].split("-")[0]
        if not name.startswith(NAME_PREFIX) or not owner.isdigit() or name in _open_names:
            continue
        if int(owner) == os.getpid() or not os.path.exists("/proc/%s" % owner):
            _end_namespace(name)


def _on_term(signum, frame):
    raise SystemExit(128 + signum)


def _catch_term(opening):
    """While links are open, SIGTERM raises SystemExit, so with blocks unwind and close them; a
    handler the program set itself is left alone."""
    global _replaced_term
    if threading.current_thread() is not threading.main_thread():
        return
    if opening and not _open_names and signal.getsignal(signal.SIGTERM) == signal.SIG_DFL:
        _replaced_term = signal.signal(signal.SIGTERM, _on_term)
    elif not opening and not _open_names and _replaced_term is not None:
        signal.signal(signal.SIGTERM, _replaced_term)
        _replaced_term = None


class Link:
    """A link of one profile; see the module's text. Use it in a with block, or call open() and
    close() (close also runs at the interpreter's exit)."""

    _count = 0
    _lock = threading.Lock()

    def __init__(self, profile):
        if profile not in PROFILES:
            raise ValueError("unknown profile %r (%s)" % (profile, ", ".join(PROFILES)))
        with Link._lock:
            self.name = "%s%d-%d" % (NAME_PREFIX, os.getpid(), Link._count)
            Link._count += 1
        self.profile = profile
        self.rtt_ms, self.rate_mbit = PROFILES[profile]
        self.server_address = SERVER_ADDRESS
        self.client_address = CLIENT_ADDRESS
        self.prefix = ["ip", "netns", "exec", self.name]
        self.relay = None
        self._opened = False

    def __enter__(self):
        self.open()
        return self

    def __exit__(self, *exc):
        self.close()

    def open(self):
        if os.geteuid() != 0:
            raise PermissionError("a link needs root (network namespaces, TUN devices, tc)")
        remove_stale()
        _catch_term(True)
        _open_names.add(self.name)
        self._opened = True
        atexit.register(self.close)
        try:
            _ip("netns", "add", self.name)
            _ip("-n", self.name, "link", "set", "lo", "up")
            # The relay creates the devices inside the namespace; they live as long as it does.
            self.relay = subprocess.Popen(
                [*self.prefix, sys.executable, os.path.abspath(__file__), "relay", str(self.rtt_ms / 2)],
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, start_new_session=True)
            ready, _, _ = select.select([self.relay.stdout], [], [], 10)
            if not ready or self.relay.stdout.readline() != b"ready\n":
                raise RuntimeError("the relay of %s did not start" % self.name)
            commands = [
                "addr add %s/32 dev %s" % (CLIENT_LOCAL, CLIENT_DEVICE),
                "addr add %s/32 dev %s" % (SERVER_ADDRESS, SERVER_DEVICE),
                "link set %s up mtu %d" % (CLIENT_DEVICE, MTU),
                "link set %s up mtu %d" % (SERVER_DEVICE, MTU),
                "route add %s dev %s src %s" % (_subnet(CLIENT_ADDRESS), CLIENT_DEVICE, CLIENT_LOCAL),
                "route add %s dev %s src %s" % (_subnet(SERVER_SEES_CLIENT), SERVER_DEVICE, SERVER_ADDRESS),
            ]
            _ip("-n", self.name, "-batch", "-", input="\n".join(commands) + "\n")
            if self.rate_mbit:
                for device in (CLIENT_DEVICE, SERVER_DEVICE):
                    subprocess.run(["tc", "-n", self.name, "qdisc", "replace", "dev", device, "root",
                                    *tbf_arguments(self.rate_mbit, self.rtt_ms)], check=True)
        except BaseException:
            self.close()
            raise
        return self

    def close(self):
        """Ends the relay and every process left in the namespace, and deletes it. Idempotent;
        SIGINT and SIGTERM wait until it is done."""
        if not self._opened:
            return
        main = threading.current_thread() is threading.main_thread()
        if main:
            blocked = signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT, signal.SIGTERM})
        try:
            self._opened = False
            if self.relay:
                self.relay.stdin.close()
                try:
                    self.relay.wait(timeout=3)
                except subprocess.TimeoutExpired:
                    self.relay.kill()
                    self.relay.wait()
                self.relay.stdout.close()
            _end_namespace(self.name)
        finally:
            _open_names.discard(self.name)
            atexit.unregister(self.close)
            _catch_term(False)
            if main:
                signal.pthread_sigmask(signal.SIG_SETMASK, blocked)

    def popen(self, argv, **kw):
        return subprocess.Popen([*self.prefix, *argv], **kw)

    def run(self, argv, **kw):
        return subprocess.run([*self.prefix, *argv], **kw)

    def relay_cpu_seconds(self):
        """User and system time the relay has used so far."""
        with open("/proc/%d/stat" % self.relay.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


# The relay (runs inside the namespace).

def _open_tun(name):
    fd = os.open("/dev/net/tun", os.O_RDWR | os.O_NONBLOCK)
    fcntl.ioctl(fd, TUNSETIFF, struct.pack("16sH", name.encode(), IFF_TUN | IFF_NO_PI))
    return fd


def relay_main(delay):
    """Relays packets between the two devices, each `delay` seconds late, until its input closes."""
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    for key in ("all", "default"):
        with open("/proc/sys/net/ipv6/conf/%s/disable_ipv6" % key, "w") as f:
            f.write("1")
    try:
        os.nice(-10)  # the link is the machine's, not one more contender for the cores
    except OSError:
        pass
    client, server = _open_tun(CLIENT_DEVICE), _open_tun(SERVER_DEVICE)
    sys.stdout.write("ready\n")
    sys.stdout.flush()
    gc.disable()  # nothing here makes cycles; a collection would only delay packets
    control = sys.stdin.fileno()
    # fd read -> (fd written, third byte of the source, of the destination as read)
    routes = {client: (server, 1, 4), server: (client, 3, 2)}
    watched = [client, server, control]
    pending = collections.deque()
    read, write, now, wait = os.read, os.write, time.monotonic, select.select
    while True:
        timeout = max(0.0, pending[0][0] - now()) if pending else None
        for fd in wait(watched, (), (), timeout)[0]:
            if fd == control:
                if not os.read(control, 4096):
                    return
                continue
            out, source, destination = routes[fd]
            due = now() + delay
            for _ in range(64):
                try:
                    packet = bytearray(read(fd, 65536))
                except BlockingIOError:
                    break
                if (packet[0] >> 4 != 4 or packet[14] != source or packet[18] != destination
                        or packet[12:14] != NET or packet[16:18] != NET):
                    continue
                packet[14] += 1
                packet[18] -= 1
                if delay:
                    pending.append((due, out, packet))
                else:
                    try:
                        write(out, packet)
                    except OSError:
                        pass  # a device going down at the end
        if pending:
            moment = now()
            while pending and pending[0][0] <= moment:
                _, out, packet = pending.popleft()
                try:
                    write(out, packet)
                except OSError:
                    pass


# The self-test.

def probe_main(host, port, count, tls_port=None, tls_host=None, cafile=None):
    """Prints, as JSON, `count` TCP connect times, `count` round trips of a small HTTP request on one
    kept-alive connection to host:port and, given a TLS port, `count` TLS handshakes (after the
    connect, sending `tls_host` as the server name) (runs inside the namespace)."""
    figures = {"connect": [], "request": [], "tls": []}
    for _ in range(count):
        start = time.perf_counter()
        with socket.create_connection((host, port), timeout=10):
            figures["connect"].append(time.perf_counter() - start)
    with socket.create_connection((host, port), timeout=10) as s:
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        for _ in range(count):
            start = time.perf_counter()
            s.sendall(b"GET /small HTTP/1.1\r\nHost: link\r\n\r\n")
            data = b""
            while b"\r\n\r\n" not in data:
                data += s.recv(65536)
            head, body = data.split(b"\r\n\r\n", 1)
            length = int(next(line.split(b":")[1] for line in head.split(b"\r\n")
                              if line.lower().startswith(b"content-length:")))
            while len(body) < length:
                body += s.recv(65536)
            figures["request"].append(time.perf_counter() - start)
    if tls_port:
        import ssl
        context = ssl.create_default_context(cafile=cafile)
        for _ in range(count):
            with socket.create_connection((host, int(tls_port)), timeout=10) as raw:
                start = time.perf_counter()
                with context.wrap_socket(raw, server_hostname=tls_host):
                    figures["tls"].append(time.perf_counter() - start)
    print(json.dumps(figures))


TLS_HOST = "link.test"
HTTP_PORT, TLS_PORT = 8080, 8443


def _prepare(work, bulk_mb):
    """The served files, two certificates (the test host's, and another on the default server, so
    that only a client sending the name gets a certificate it accepts) and nginx's configuration.
    Debian's nginx offers TLS 1.3 (a handshake of one round trip, not two) only when told to."""
    www = os.path.join(work, "www")
    os.makedirs(os.path.join(work, "tmp"))
    os.makedirs(www)
    with open(os.path.join(www, "small"), "wb") as f:
        f.write(b"x" * 100)
    with open(os.path.join(www, "bulk"), "wb") as f:
        for _ in range(bulk_mb):
            f.write(os.urandom(1000000))
    for host in (TLS_HOST, "other.test"):
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-days", "2", "-subj", "/CN=" + host,
                        "-addext", "subjectAltName=DNS:" + host, "-keyout", os.path.join(work, host + ".key"),
                        "-out", os.path.join(work, host + ".pem")],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    temp = "".join("  %s_temp_path %s/tmp;\n" % (kind, work)
                   for kind in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
    tls = ("  server {\n    listen %d ssl%s;\n    server_name %s;\n    root %s;\n"
           "    ssl_certificate %s/%s.pem;\n    ssl_certificate_key %s/%s.key;\n  }\n")
    conf = os.path.join(work, "nginx.conf")
    with open(conf, "w") as f:
        f.write("user root;\nworker_processes 1;\ndaemon off;\npid %s/nginx.pid;\nerror_log %s/error.log;\n"
                "events { worker_connections 1024; }\nhttp {\n  access_log off;\n  sendfile on;\n"
                "  keepalive_timeout 65;\n  ssl_protocols TLSv1.2 TLSv1.3;\n"
                "%s  server {\n    listen %d;\n    root %s;\n  }\n%s%s}\n"
                % (work, work, temp, HTTP_PORT, www,
                   tls % (TLS_PORT, " default_server", "other.test", www, *(work, "other.test") * 2),
                   tls % (TLS_PORT, "", TLS_HOST, www, *(work, TLS_HOST) * 2)))
    return conf


def _probe(link, host, count, work=None):
    """Medians (ms) of the probe's figures; with `work`, TLS handshakes to the test host too."""
    tls = [str(TLS_PORT), TLS_HOST, os.path.join(work, TLS_HOST + ".pem")] if work else []
    argv = [sys.executable, os.path.abspath(__file__), "probe", host, str(HTTP_PORT), str(count), *tls]
    out = link.run(argv, check=True, stdout=subprocess.PIPE, text=True).stdout
    return {key: statistics.median(values) * 1000 for key, values in json.loads(out).items() if values}


def _check_tls_resolve(link, work):
    """Fetches over TLS the way a client maps the test host to the client address (curl --resolve);
    the certificate check passes only if the server picked the host's certificate by its name."""
    link.run(["curl", "-sS", "-o", "/dev/null", "--cacert", os.path.join(work, TLS_HOST + ".pem"),
              "--resolve", "%s:%d:%s" % (TLS_HOST, TLS_PORT, link.client_address),
              "https://%s:%d/small" % (TLS_HOST, TLS_PORT)], check=True)


def _bulk(link, host, size):
    """Fetches the bulk file twice over one connection; answers Mbit/s of payload for the first
    fetch as a whole (handshake, request, slow start) and for the second from its first byte (the
    link's steady rate), and the relay's share of one core meanwhile."""
    url = "http://%s:%d/bulk" % (host, HTTP_PORT)
    cpu, start = link.relay_cpu_seconds(), time.monotonic()
    out = link.run(["curl", "-sS", "-o", "/dev/null", "-o", "/dev/null", "-w",
                    "%{size_download} %{time_starttransfer} %{time_total} %{num_connects}\n", url, url],
                   check=True, stdout=subprocess.PIPE, text=True).stdout.split("\n")
    share = (link.relay_cpu_seconds() - cpu) / (time.monotonic() - start)
    (size1, _, total1, _), (size2, first2, total2, connects2) = (map(float, line.split()) for line in out[:2])
    if size1 != size or size2 != size or connects2 != 0:
        raise RuntimeError("bulk fetch: %s" % out)
    return size * 8 / total1 / 1e6, size * 8 / (total2 - first2) / 1e6, share


def _wait_for_server(link, timeout=10):
    deadline = time.monotonic() + timeout
    while link.run(["curl", "-sf", "-o", "/dev/null", "http://127.0.0.1:%d/small" % HTTP_PORT]).returncode:
        if time.monotonic() > deadline:
            raise RuntimeError("nginx did not start in %s" % link.name)
        time.sleep(0.1)


def selftest(names, bulk_mb, count):
    print("Medians of %d connects, %d requests on one connection and %d TLS handshakes; %d MB fetched "
          "twice on one connection: cold is the first fetch as a whole, warm the second from its first "
          "byte (payload Mbit/s; at most 0.965 of the rate, which counts whole packets)."
          % (count, count, count, bulk_mb))
    print("%-6s %6s %9s %9s %8s %6s %8s %8s %9s %6s" % (
        "", "RTT", "connect", "request", "TLS hs", "rate", "cold", "warm", "warm/rate", "relay"), flush=True)
    work = tempfile.mkdtemp(prefix="tlvlink-selftest-")
    try:
        conf = _prepare(work, bulk_mb)
        size = bulk_mb * 1000000
        for name in names:
            with Link(name) as link:
                server = link.popen(["nginx", "-c", conf, "-p", work], stderr=subprocess.DEVNULL)
                try:
                    _wait_for_server(link)
                    _check_tls_resolve(link, work)
                    probe = _probe(link, link.client_address, count, work)
                    rounds = 5 if link.rate_mbit is None else 1
                    bulk = _medians([_bulk(link, link.client_address, size) for _ in range(rounds)])
                    _print_row(name, link, probe, bulk)
                    if link.rate_mbit is None:
                        loop_probe = _probe(link, "127.0.0.1", count)
                        loop_bulk = _medians([_bulk(link, "127.0.0.1", size) for _ in range(rounds)])
                        _print_cost(probe, loop_probe, bulk, loop_bulk)
                finally:
                    server.terminate()
                    server.wait(timeout=10)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("(relay: its share of one core during the fetches; TLS hs: handshake after the connect, "
          "with the host's name sent and checked)")


def _medians(runs):
    return [statistics.median(figure) for figure in zip(*runs)]


def _print_row(name, link, probe, bulk):
    cold, warm, share = bulk
    rate = "%d" % link.rate_mbit if link.rate_mbit else "-"
    ratio = "%.2f" % (warm / link.rate_mbit) if link.rate_mbit else "-"
    print("%-6s %6s %9s %9s %8s %6s %8.1f %8.1f %9s %5.0f%%" % (
        name, "%d ms" % link.rtt_ms, "%.2f ms" % probe["connect"], "%.2f ms" % probe["request"],
        "%.1f ms" % probe["tls"], rate, cold, warm, ratio, share * 100), flush=True)


def _print_cost(relay_probe, loop_probe, relay_bulk, loop_bulk):
    """The zero profile's figures against the same ones over the namespace's loopback."""
    print("\n  the relay's own cost: zero profile against the namespace's loopback (no relay), "
          "medians of 5 fetches")
    print("  %-20s %10s %10s %8s" % ("", "relay", "loopback", "ratio"))
    for label, a, b in (("connect (ms)", relay_probe["connect"], loop_probe["connect"]),
                        ("request (ms)", relay_probe["request"], loop_probe["request"])):
        print("  %-20s %10.3f %10.3f %8.2f   (+%.3f ms)" % (label, a, b, a / b, a - b))
    for label, a, b in (("bulk cold (Mbit/s)", relay_bulk[0], loop_bulk[0]),
                        ("bulk warm (Mbit/s)", relay_bulk[1], loop_bulk[1])):
        print("  %-20s %10.0f %10.0f %8.3f" % (label, a, b, a / b))
    packets = relay_bulk[1] * 1e6 / 8 / MTU
    print("  relay CPU at %.0f Mbit/s: %.0f%% of a core, %.1f us per data packet (its ACKs included)\n"
          % (relay_bulk[1], relay_bulk[2] * 100, relay_bulk[2] / packets * 1e6), flush=True)


def hold(profile, command):
    """Opens a link and runs `command` inside it (or waits for Ctrl-C); answers the exit status."""
    with Link(profile) as link:
        print("%s: namespace %s, client address %s, server address %s" % (
            profile, link.name, link.client_address, link.server_address), flush=True)
        if command:
            env = dict(os.environ, TLV_LINK_CLIENT=link.client_address, TLV_LINK_SERVER=link.server_address)
            process = link.popen(command, env=env)
            try:
                return process.wait()
            finally:
                if process.poll() is None:
                    process.terminate()
        print("inside: ip netns exec %s COMMAND; Ctrl-C ends the link" % link.name, flush=True)
        try:
            while True:
                time.sleep(3600)
        except KeyboardInterrupt:
            return 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "relay":
        return relay_main(float(sys.argv[2]) / 1000)
    if len(sys.argv) > 1 and sys.argv[1] == "probe":
        return probe_main(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), *sys.argv[5:])
    parser = argparse.ArgumentParser(description="A player's network link inside a network namespace.")
    parser.add_argument("--profile", choices=list(PROFILES))
    parser.add_argument("--selftest", action="store_true", help="measure the profiles (all unless --profile)")
    parser.add_argument("--bulk-mb", type=int, default=20, help="size of the self-test's bulk transfer")
    parser.add_argument("--count", type=int, default=20, help="connects and requests the self-test times")
    parser.add_argument("command", nargs="*", help="with --profile: run inside the namespace")
    args = parser.parse_args()
    if args.selftest:
        return selftest([args.profile] if args.profile else list(PROFILES), args.bulk_mb, args.count)
    if not args.profile:
        parser.error("--profile or --selftest")
    return hold(args.profile, args.command)


if __name__ == "__main__":
    sys.exit(main())
