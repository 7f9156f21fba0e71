#!/usr/bin/env python3
"""The operator going wrong on purpose, and the operator file that `tlv.sh run --operator` takes:

- the simulator's "refuse" fault, its down switch (refuse, silent) and up again, control calls
  while down, and --port with a restart on the same port (tools/opsim/opsim.py);
- the check of an operator's urls.config and the copy written from it
  (tools/opsim/demo/urls_config.py, through scripts/run-client.sh as well).

    opsim_faults_test.py --opsim OPSIM --source REPO
"""

import argparse
import http.client
import json
import os
import socket
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.request

from simprocess import SimulatorProcess

ARGS = None
OPENER = urllib.request.build_opener(urllib.request.ProxyHandler({}))
BODY = b"resource body\n"
SILENCE_SECONDS = 1.0


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Simulator(SimulatorProcess):
    """opsim.py --root DIR as a child process, stopped when its standard input closes."""

    def __init__(self, root, port=None):
        arguments = ["--root", root]
        if port is not None:
            arguments += ["--port", str(port)]
        super().__init__(ARGS.opsim, arguments)

    def control(self, method, name, body=None):
        """(status, JSON reply) of a control call."""
        data = None if body is None else json.dumps(body).encode("utf-8")
        request = urllib.request.Request("http://127.0.0.1:%d/__sim/%s" % (self.port, name), data=data,
                                         method=method)
        try:
            with OPENER.open(request, timeout=10) as reply:
                return reply.status, json.loads(reply.read())
        except urllib.error.HTTPError as error:
            return error.code, json.loads(error.read())

    def exchange(self, path):
        """What a client gets for GET path on a connection of its own: ("reply", status),
        ("reset", bytes received before it), ("closed", bytes received) for an orderly end, or
        ("silent", bytes received) when nothing more came for SILENCE_SECONDS."""
        received = b""
        with socket.create_connection(("127.0.0.1", self.port), timeout=SILENCE_SECONDS) as connection:
            connection.sendall(b"GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n" % path.encode())
            try:
                while True:
                    chunk = connection.recv(4096)
                    if not chunk:
                        break
                    received += chunk
            except ConnectionResetError:
                return "reset", received
            except socket.timeout:
                return "silent", received
        if received.startswith(b"HTTP/1.1 "):
            return "reply", int(received.split(b" ")[1])
        return "closed", received


class OpsimFaultsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.TemporaryDirectory()
        for name in ("a.txt", "b.txt"):
            with open(os.path.join(cls.root.name, name), "wb") as file:
                file.write(BODY)
        cls.sim = Simulator(cls.root.name)
        if not cls.sim.port:
            raise RuntimeError("opsim did not start: %s" % (cls.sim.close(),))

    @classmethod
    def tearDownClass(cls):
        cls.sim.close()
        cls.root.cleanup()

    def setUp(self):
        self.assertEqual(self.sim.control("POST", "clear")[0], 200)

    def test_refuse_and_down_answer_nothing_up_and_clear_serve_again(self):
        refuse_a = ("POST", "fault", {"path": "/a.txt", "fault": "refuse"})
        down = ("POST", "down", {})
        # (the control calls made, then what GET /a.txt and GET /b.txt get)
        cases = [
            ([], ("reply", 200), ("reply", 200)),
            ([refuse_a], ("reset", b""), ("reply", 200)),
            ([refuse_a, ("POST", "fault", {"path": "/a.txt", "fault": "none"})], ("reply", 200), ("reply", 200)),
            ([down], ("reset", b""), ("reset", b"")),
            ([("POST", "down?mode=refuse", None)], ("reset", b""), ("reset", b"")),
            ([("POST", "down", {"mode": "silent"})], ("silent", b""), ("silent", b"")),
            ([("POST", "down?mode=silent", None)], ("silent", b""), ("silent", b"")),
            ([down, ("POST", "up", None)], ("reply", 200), ("reply", 200)),
            ([("POST", "down", {"mode": "silent"}), ("POST", "up", None)], ("reply", 200), ("reply", 200)),
            ([down, refuse_a, ("POST", "clear", None)], ("reply", 200), ("reply", 200)),
            # Up again with a path's fault still set: that path keeps it.
            ([refuse_a, down, ("POST", "up", None)], ("reset", b""), ("reply", 200)),
        ]
        for calls, on_a, on_b in cases:
            with self.subTest(calls=calls):
                self.assertEqual(self.sim.control("POST", "clear")[0], 200)
                for method, name, body in calls:
                    self.assertEqual(self.sim.control(method, name, body)[0], 200, name)
                self.assertEqual(self.sim.exchange("/a.txt"), on_a)
                self.assertEqual(self.sim.exchange("/b.txt"), on_b)

    def test_a_refused_request_fails_in_an_http_client(self):
        self.assertEqual(self.sim.control("POST", "fault", {"path": "/a.txt", "fault": "refuse"})[0], 200)
        with self.assertRaises((ConnectionResetError, urllib.error.URLError)) as raised:
            OPENER.open("http://127.0.0.1:%d/a.txt" % self.sim.port, timeout=10).read()
        if isinstance(raised.exception, urllib.error.URLError):
            self.assertIsInstance(raised.exception.reason, ConnectionResetError)

    def test_a_kept_alive_connection_is_reset_at_its_next_request_once_down(self):
        connection = http.client.HTTPConnection("127.0.0.1", self.sim.port, timeout=10)
        try:
            connection.request("GET", "/a.txt")
            self.assertEqual(connection.getresponse().read(), BODY)
            self.assertEqual(self.sim.control("POST", "down")[0], 200)
            connection.request("GET", "/a.txt")
            with self.assertRaises(ConnectionResetError):
                connection.getresponse()
        finally:
            connection.close()

    def test_control_calls_work_while_down_and_the_requests_that_came_are_logged(self):
        for mode in ("refuse", "silent"):
            with self.subTest(mode=mode):
                self.assertEqual(self.sim.control("POST", "clear")[0], 200)
                self.assertEqual(self.sim.control("POST", "down", {"mode": mode})[0], 200)
                self.assertNotEqual(self.sim.exchange("/a.txt")[0], "reply")
                status, stats = self.sim.control("GET", "stats")
                self.assertEqual((status, stats["down"], stats["requests"]), (200, mode, 1))
                self.assertEqual(self.sim.control("GET", "count?path=/a.txt"), (200, {"count": 1}))
                self.assertEqual(self.sim.control("POST", "fault", {"path": "/b.txt", "fault": "notfound"})[0], 200)
                self.assertEqual(self.sim.control("GET", "faults")[1], {"/b.txt": {"fault": "notfound"}})
                self.assertEqual(self.sim.control("POST", "up")[0], 200)
                self.assertIsNone(self.sim.control("GET", "stats")[1]["down"])
                self.assertEqual(self.sim.exchange("/b.txt"), ("reply", 404))

    def test_bad_down_and_fault_calls_are_refused_and_change_nothing(self):
        for name, body in [("down", {"mode": "sometimes"}), ("down?mode=", None), ("down", [1]),
                           ("fault", {"path": "/a.txt", "fault": "refused"})]:
            with self.subTest(name=name, body=body):
                status, reply = self.sim.control("POST", name, body)
                self.assertEqual(status, 400)
                self.assertIn("error", reply)
                self.assertIsNone(self.sim.control("GET", "stats")[1]["down"])
                self.assertEqual(self.sim.exchange("/a.txt"), ("reply", 200))


class OpsimPortTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.TemporaryDirectory()
        with open(os.path.join(self.root.name, "a.txt"), "wb") as file:
            file.write(BODY)

    def tearDown(self):
        self.root.cleanup()

    def test_a_restart_on_the_same_port_serves_at_once(self):
        port = free_port()
        first = Simulator(self.root.name, port)
        self.assertEqual(first.port, port)
        # A connection that the first one still held when it stopped leaves the port in use by a
        # closing socket: binding again needs SO_REUSEADDR.
        kept = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        kept.request("GET", "/a.txt")
        self.assertEqual(kept.getresponse().read(), BODY)
        self.assertEqual(first.close()[0], 0)
        kept.close()
        with self.assertRaises(ConnectionRefusedError):
            first.exchange("/a.txt")   # gone: nobody listens there

        second = Simulator(self.root.name, port)
        try:
            self.assertEqual(second.port, port, second.process.poll())
            self.assertEqual(second.exchange("/a.txt"), ("reply", 200))
        finally:
            second.close()

    def test_a_port_in_use_is_one_line_and_status_2(self):
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            simulator = Simulator(self.root.name, taken.getsockname()[1])
            status, errors = simulator.close()
        self.assertEqual(simulator.port, 0)
        self.assertEqual(status, 2)
        self.assertEqual(len(errors.splitlines()), 1, errors)
        self.assertIn("cannot listen", errors)


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, timeout=60, **kwargs)


class OperatorFileTest(unittest.TestCase):
    """urls_config.py: the operator's file is checked before anything starts, and the copy keeps
    nothing but FILE's [URLS] and the client's own settings."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.script = os.path.join(ARGS.source, "tools", "opsim", "demo", "urls_config.py")
        self.copy = os.path.join(self.dir.name, "program", "urls.config")

    def tearDown(self):
        self.dir.cleanup()

    def file(self, content, name="operator.config"):
        path = os.path.join(self.dir.name, name)
        with open(path, "wb") as file:
            file.write(content)
        return path

    def test_an_unfit_file_is_refused_in_one_line_with_status_2_and_no_copy(self):
        good = b"[URLS]\nloginurl=http://operator.example/login\n"
        # (case, the file's bytes, what the one line says after "FILE: ")
        cases = [
            ("empty", b"", "no [URLS] section"),
            ("binary", bytes(range(256)) * 8 + b"\x00\xff[URL\xd6\n=\r", "no [URLS] section"),
            ("random text", b"The quick brown fox\njumps = over\nthe lazy dog\n", "no [URLS] section"),
            ("other sections only", b"[APP]\ncookie=x\n[WINDOW]\nshadowwnd=0\n", "no [URLS] section"),
            ("keys before any section", b"loginurl=http://operator.example/\n", "no [URLS] section"),
            ("no loginurl", b"[URLS]\ngameviewurl=http://operator.example/\n", "loginurl missing"),
            ("loginurl commented out", b"[URLS]\n;loginurl=http://operator.example/\n", "loginurl missing"),
            # The client reads the first [URLS] only.
            ("loginurl in a second [URLS]", b"[URLS]\nversion=http://v/\n[URLS]\nloginurl=http://l/\n",
             "loginurl missing"),
            ("empty loginurl", b"[URLS]\nloginurl=\n", "loginurl is empty"),
            ("blank quoted loginurl", b"[URLS]\nloginurl=\"\"\n", "loginurl is empty"),
            ("empty gameviewurl", good + b"gameviewurl=  \n", "gameviewurl is empty"),
            ("ftp", good + b"gameviewurl=ftp://x\n", "gameviewurl is not an http or https address: ftp://x"),
            ("javascript", b"[URLS]\nloginurl=javascript:alert(1)\n",
             "loginurl is not an http or https address: javascript:alert(1)"),
            ("no host", good + b"resourceurl=http:///220_9/\n", "resourceurl is not an http or https address"),
            ("space inside", good + b"Version = \"http://v/a b\"\n", "version is not an http or https address"),
            ("bytes shown escaped", good + b"flashtip=\xd6\xd0\x1b[31m\n", "flashtip is not an http or https "
             "address: \\xd6\\xd0\\x1b[31m"),
            # Only the first line of a key counts, and that one is checked.
            ("first of two lines", good + b"logstat=file:///etc/passwd\nlogstat=http://ok/\n",
             "logstat is not an http or https address: file:///etc/passwd"),
            ("a line that is no key", good + b"suggesturl http://operator.example/\n",
             "line 3 of [URLS] is no key=value line: suggesturl http://operator.example/"),
            ("larger than a megabyte", good + b";" * (1024 * 1024), "larger than 1048576 bytes"),
        ]
        for case, content, message in cases:
            with self.subTest(case=case):
                path = self.file(content)
                for command in ([sys.executable, self.script, "--from", path],
                                [sys.executable, self.script, "--from", path, "--into", self.copy]):
                    result = run(command)
                    errors = result.stderr.decode("utf-8")
                    self.assertEqual(result.returncode, 2, errors)
                    self.assertEqual(len(errors.splitlines()), 1, errors)
                    self.assertTrue(errors.startswith("tlv.sh run: %s: %s" % (path, message)), errors)
                    self.assertFalse(os.path.exists(self.copy))

    def test_a_fit_file_is_taken_as_the_client_reads_it(self):
        content = (b"\xef\xbb\xbf; the operator's addresses\r\n[ urls ]\r\n"
                   b"  LoginURL = \"https://operator.example/login\" \r\n"
                   b"kxmainurl=\r\n"
                   b"GAMEVIEWURL=HTTP://operator.example/\xd3\xce\xcf\xb7\r\n"
                   b"\r\n"
                   b"loginurl=http://second.example/\r\n"
                   b"note=' kept as it reads '\r\n"
                   b"[URLS]\r\nversion=not an address, never read\r\n")
        result = run([sys.executable, self.script, "--from", self.file(content), "--into", self.copy])
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        with open(self.copy, "rb") as file:
            lines = file.read().split(b"\n")
        self.assertTrue(lines[0].startswith(b"; Written by "))
        self.assertEqual(lines[1:], [b"[URLS]", b"loginurl=https://operator.example/login", b"kxmainurl=",
                                     b"gameviewurl=HTTP://operator.example/\xd3\xce\xcf\xb7",
                                     b"note=\" kept as it reads \"", b""])

    def test_the_copy_keeps_no_earlier_line_but_the_clients_own_settings(self):
        earlier = (b"; Written by tlv.sh run --operator at every start\n"
                   b"stray=before any section\n"
                   b"[URLS]\nloginurl=http://earlier.example/\nsuggesturl=http://earlier.example/s\n"
                   b"[WINDOW]\nleftover=1\n shadowwnd = 0\nmaximize-window=1\nshadowwnd=1\n"
                   b"[OTHER]\nkey=http://earlier.example/o\n"
                   b"\x00\x01garbage \xff\n"
                   b"[APP]\r\ncookie=\xcd\xe6\xbc\xd2 \"x\"\r\nurl=http://earlier.example/a\r\n"
                   b"[WINDOW]\nmaximize-window=0\n")
        os.makedirs(os.path.dirname(self.copy))
        with open(self.copy, "wb") as file:
            file.write(earlier)
        source = self.file(b"[URLS]\nloginurl=http://now.example/\n")
        result = run([sys.executable, self.script, "--from", source, "--into", self.copy])
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        with open(self.copy, "rb") as file:
            written = file.read()
        self.assertEqual(written.split(b"\n", 1)[1],
                         b"[URLS]\nloginurl=http://now.example/\n"
                         b"[WINDOW]\n shadowwnd = 0\nmaximize-window=1\n"
                         b"[APP]\ncookie=\xcd\xe6\xbc\xd2 \"x\"\n")
        self.assertNotIn(b"earlier", written)
        with open(source, "rb") as file:
            self.assertEqual(file.read(), b"[URLS]\nloginurl=http://now.example/\n")

    def test_a_copy_not_written_here_is_left_alone(self):
        os.makedirs(os.path.dirname(self.copy))
        own = b"[URLS]\nloginurl=http://mine.example/\n"
        with open(self.copy, "wb") as file:
            file.write(own)
        result = run([sys.executable, self.script, "--from", self.file(b"[URLS]\nloginurl=http://x/\n"),
                      "--into", self.copy])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(len(result.stderr.splitlines()), 1)
        with open(self.copy, "rb") as file:
            self.assertEqual(file.read(), own)

    def test_run_client_refuses_a_bad_file_before_it_looks_for_the_client(self):
        script = os.path.join(ARGS.source, "scripts", "run-client.sh")
        build = os.path.join(self.dir.name, "no-build")   # no bin/Tlvc in it
        environment = dict(os.environ, TLV_BUILD_DIR=build)
        bad = self.file(b"[URLS]\nloginurl=ftp://operator.example/\n", "bad.config")
        good = self.file(b"[URLS]\nloginurl=http://operator.example/\n", "good.config")
        # (the file, the status, the one line it says)
        cases = [(bad, 2, "tlv.sh run: %s: loginurl is not an http or https address: ftp://operator.example/" % bad),
                 (self.file(os.urandom(4096), "garbage.config"), 2, "no [URLS] section"),
                 (os.path.join(self.dir.name, "missing.config"), 2, "is no file"),
                 (good, 1, "tlv.sh run: %s/bin/Tlvc is not built" % build)]
        for path, status, message in cases:
            with self.subTest(path=os.path.basename(path)):
                result = run(["bash", script, "--operator", path], env=environment)
                errors = result.stderr.decode("utf-8", "replace")
                self.assertEqual(result.returncode, status, errors)
                self.assertEqual(len(errors.splitlines()), 1, errors)
                self.assertIn(message, errors)
                self.assertNotIn("Traceback", errors)
                self.assertFalse(os.path.exists(build))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--opsim", required=True)
    parser.add_argument("--source", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
