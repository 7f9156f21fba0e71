#!/usr/bin/env python3
"""The demo operator (tools/opsim/opsim.py --demo): its pages, its manifests as the real update
engine fetches them, the game's references, its editions, the urls.config it writes and the
auto-drive of its login and hall pages.

    demo_operator_test.py --opsim OPSIM --resources DIR --update-run UPDATE_RUN --source REPO
"""

import argparse
import hashlib
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ElementTree

from simprocess import SimulatorProcess

ARGS = None
OPENER = urllib.request.build_opener(urllib.request.ProxyHandler({}))
SIGNING_KEY = b"!%&*QX529dawn^$4"
MARKER = "; Written by "
AUTO_DRIVE_VARIABLE = "TLV_DEMO_AUTO_DRIVE"
AUTO_DRIVE_SCRIPT = b'<script src="/demo/auto.js"></script>\n'


class Operator(SimulatorProcess):
    """opsim.py --demo as a child process, stopped when its standard input closes."""

    def __init__(self, urls_config=None, edition=None, edition_file=None, auto_drive=None, environment=None):
        """environment: variables added to this process's environment, from which the
        auto-drive's variable is taken out first (it switches the drive on)."""
        arguments = ["--demo", ARGS.resources]
        if urls_config:
            arguments += ["--urls-config", urls_config]
        if edition:
            arguments += ["--demo-edition", str(edition)]
        if edition_file:
            arguments += ["--demo-edition-file", edition_file]
        if auto_drive is not None:
            arguments += ["--demo-auto-drive", auto_drive]
        env = {name: value for name, value in os.environ.items() if name != AUTO_DRIVE_VARIABLE}
        env.update(environment or {})
        super().__init__(ARGS.opsim, arguments, env)

    def get(self, path, data=None):
        """(status, content type, body) of a GET, or of a POST with data."""
        try:
            with OPENER.open(urllib.request.Request(self.url(path), data=data), timeout=20) as reply:
                return reply.status, reply.headers.get("Content-Type", ""), reply.read()
        except urllib.error.HTTPError as error:
            return error.code, error.headers.get("Content-Type", ""), error.read()

    def raw_status(self, request_line):
        """The status of a request whose line is sent byte for byte, as no HTTP library would."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=20) as connection:
            connection.sendall(request_line + b"\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
            reply = b""
            while b"\r\n" not in reply:
                chunk = connection.recv(4096)
                if not chunk:
                    break
                reply += chunk
        return int(reply.split(b" ")[1]) if reply.startswith(b"HTTP/") else None


def header_constants(relative):
    """NAME -> value of the `inline constexpr const char* NAME = "value";` lines of a header."""
    with open(os.path.join(ARGS.source, relative), encoding="utf-8") as file:
        text = file.read()
    return dict(re.findall(r'constexpr const char\* (\w+) = "([^"]*)";', text) +
                re.findall(r'#define (\w+) "([^"]*)"', text))


def on_operator(address):
    """The demo's path of an address on one of the client's built-in hosts: "/" + host + path."""
    parts = urllib.parse.urlsplit(address)
    return "/" + parts.netloc + parts.path + ("?" + parts.query if parts.query else "")


def signed_query(account, time_text=b"1700000000", key=None):
    key = key or hashlib.md5(account + b"." + time_text + b"." + SIGNING_KEY).hexdigest().encode()
    return "account=%s&time=%s&verify_key=%s" % (urllib.parse.quote(account), time_text.decode(), key.decode())


def manifest_entries(xml_bytes):
    root = ElementTree.fromstring(xml_bytes)
    return [dict(entry.attrib) for entry in root]


def stored_name(name, prefix):
    directory, _, file_name = name.rpartition("/")
    return (directory + "/" if directory else "") + (prefix + "_" + file_name if prefix else file_name)


def run_update(program_dir):
    """update_run's exit status and the stored paths of the file tasks it ran (not the manifests)."""
    result = subprocess.run([ARGS.update_run, program_dir, "--timeout", "60"], capture_output=True, text=True,
                            timeout=90)
    tasks = [line.split(" ", 1) for line in result.stdout.splitlines() if not line.startswith("phase ")]
    manifests = {"update/FileVersion.xml", "update/config/simplified/Res.xml"}
    return result.returncode, [(state, path) for state, path in tasks if path not in manifests]


class DemoOperatorTest(unittest.TestCase):
    def setUp(self):
        self.program = tempfile.TemporaryDirectory()
        self.urls_config = os.path.join(self.program.name, "urls.config")
        self.operator = Operator(self.urls_config)
        self.assertNotEqual(self.operator.port, 0, "the demo operator did not start")

    def tearDown(self):
        self.operator.close()
        self.program.cleanup()

    def test_pages_are_served_in_chinese_and_everything_they_link_resolves(self):
        keys = header_constants("base/ConfigKeys.h")
        recharge = on_operator(keys["RECHARGE_URL"])
        # The recharge page's address keeps the payment host's name: the client keeps such a
        # page in a window of its own.
        self.assertIn(keys["PAYMENT_HOST_NAME"], recharge)
        cases = [
            ("/mclient.html", ["OnUserLoginSuccess", 'id="account"', 'type="password"']),
            ("/", ["function game_start_on()", "function game_start_off()", "'OpenGameWindow', 1,", "进入游戏"]),
            ("/auth/mclient/mc_feedback.php", ["<textarea"]),
            ("/auth/mclient/mc_logout.php", ["/mclient.html"]),
            (on_operator(keys["TLV_GAME_WEB_HOST"] + "/auth/mclient/mc_logout.php"), ["/mclient.html"]),
            (recharge, ["充值", keys["PAYMENT_HOST_NAME"]]),
            (on_operator(keys["FORUM_URL"]), ["论坛"]),
            (on_operator(keys["ACCOUNT_INFO_URL"]), ["账号详情"]),
            (on_operator(keys["MODIFY_PASSWORD_URL"]), ["修改密码"]),
            ("/game.html?from=hall&client=1051&rpid=5000&ipid=127.0.0.1&v=1", ["function tlv_wd_open("]),
        ]
        for path, markers in cases:
            with self.subTest(path=path):
                status, content_type, body = self.operator.get(path)
                self.assertEqual(status, 200)
                self.assertEqual(content_type, "text/html; charset=utf-8")
                text = body.decode("utf-8")
                self.assertIn('<html lang="zh-CN">', text)
                for marker in markers:
                    self.assertIn(marker, text)
                for link in re.findall(r'(?:src|href)="(/[^"]*)"', text):
                    self.assertEqual(self.operator.get(link.replace("&amp;", "&"))[0], 200, link)
        self.assertEqual(self.operator.get("/index.php?r=site/Nothing")[0], 404)

    def test_every_link_key_names_a_page_of_this_operator(self):
        with open(self.urls_config, "rb") as file:
            text = file.read().decode("latin-1")
        base = "http://127.0.0.1:%d" % self.operator.port
        cases = [("accountinfourl", "账号详情"), ("modifypwdurl", "修改密码"), ("newsurl", "新闻"),
                 ("forumurl", "论坛"), ("kefuurl", "客服"), ("gameforumurl", "论坛")]
        # Every key the client reads as a link is written, and each is one the client knows.
        with open(os.path.join(ARGS.source, "base/ConfigKeys.h"), encoding="utf-8") as file:
            client_keys = re.findall(r'ConfigString \w+_LINK \{ URLS_CONFIG, "URLS", "(\w+)"', file.read())
        self.assertEqual(sorted(client_keys), sorted(key for key, _ in cases))
        for key, marker in cases:
            with self.subTest(key=key):
                written = re.search(r"^%s=(.*)$" % key, text, re.MULTILINE)
                self.assertIsNotNone(written, key)
                self.assertTrue(written.group(1).startswith(base + "/"), written.group(1))
                status, content_type, body = self.operator.get(written.group(1)[len(base):])
                self.assertEqual(status, 200)
                self.assertEqual(content_type, "text/html; charset=utf-8")
                self.assertIn(marker, body.decode("utf-8"))

    def test_the_platform_page_greets_the_account_only_when_its_address_is_signed(self):
        cases = [
            ("player", signed_query(b"player"), "verified"),
            ("玩家一号", signed_query("玩家一号".encode("gbk")), "verified"),
            ("&lt;script&gt;", signed_query(b"<script>"), "verified"),
            ("", signed_query(b"player", key=b"0" * 32), "unverified"),
            ("", "account=player&time=1700000000", "unverified"),
        ]
        for shown, query, state in cases:
            with self.subTest(query=query):
                status, _, body = self.operator.get("/kxmain.php?" + query)
                text = body.decode("utf-8")
                self.assertEqual(status, 200)
                self.assertIn('<body class="state-%s">' % state, text)
                self.assertIn('<span id="account">%s</span>' % shown, text)
                self.assertNotIn("<script>", text.split('<span id="account">')[1].split("</span>")[0])

    def test_the_update_engine_fetches_every_entry_and_the_game_names_only_those(self):
        status, tasks = run_update(self.program.name)
        self.assertEqual(status, 0, tasks)
        cache = os.path.join(self.program.name, "update")
        names = {}
        for manifest, res in (("config/FileVersion.xml", False), ("config/simplified/Res.xml", True)):
            reply = self.operator.get("/220_9/" + manifest)
            self.assertEqual(reply[0], 200)
            for entry in manifest_entries(reply[2]):
                name = entry["name"]
                with self.subTest(name=name):
                    self.assertTrue(re.fullmatch(r"[A-Za-z0-9_-]+(/[A-Za-z0-9_-]+)*\.[a-z0-9]+", name), name)
                    stored = stored_name(name, entry["version"] if res else entry["md5"])
                    with open(os.path.join(cache, stored), "rb") as file:
                        content = file.read()
                    if not res:
                        self.assertEqual(hashlib.md5(content).hexdigest(), entry["md5"])
                    names[name] = stored
        self.assertEqual(sorted(path for _, path in tasks), sorted("update/" + s for s in names.values()))

        # Storing a file deletes every other "<prefix>_<file>" of its directory: no stored name may
        # end like that for another entry's file.
        for name, stored in names.items():
            directory, _, file_name = name.rpartition("/")
            for other in names.values():
                if other != stored and other.rpartition("/")[0] == directory:
                    self.assertFalse(other.endswith("_" + file_name), (other, name))

        # The game asks for files by their names in the manifests, and for nothing else.
        with open(os.path.join(cache, "config/simplified/Res.xml"), "rb") as manifest:
            self.assertIn(b"<reslist", manifest.read())
        referenced = set()
        for name in ("game/index.html", "game/game.js", "game/game.css", "game/data/rules.json",
                     "game/data/deck.json"):
            with open(os.path.join(cache, names[name]), encoding="utf-8") as file:
                text = file.read()
            referenced |= set(re.findall(r"""["'](game/[^"']+)["']""", text))
            self.assertIsNone(re.search(r"""https?://(?!['"])""", text), name)   # no fixed address
            self.assertNotIn("url(", text if name.endswith(".css") else "")
        self.assertGreater(len(referenced), 60)
        self.assertEqual(referenced - set(names), set())

        # The operator's game page frames the game page of the manifest it publishes.
        shell = self.operator.get("/game.html?rpid=1&ipid=127.0.0.1")[2].decode("utf-8")
        self.assertIn('data-game-page="%s"' % names["game/index.html"], shell)

        # A second run fetches nothing; a new edition, its one new file, replacing the old one.
        self.assertEqual(run_update(self.program.name), (0, []))
        old_back = os.path.join(cache, names["game/img/back.png"])
        self.assertEqual(self.operator.get("/demo/edition?n=2", data=b"")[0], 200)
        status, tasks = run_update(self.program.name)
        self.assertEqual(status, 0)
        self.assertEqual(len(tasks), 1, tasks)
        self.assertEqual(tasks[0][0], "done")
        self.assertRegex(tasks[0][1], r"^update/game/img/[0-9a-f]{32}_back\.png$")
        with open(os.path.join(self.program.name, tasks[0][1]), "rb") as new, \
                open(os.path.join(ARGS.resources, "editions/2/game/img/back.png"), "rb") as edition:
            self.assertEqual(new.read(), edition.read())
        self.assertFalse(os.path.exists(old_back))
        # The host still holds the first edition's file for clients that have the old manifest.
        self.assertEqual(self.operator.get("/220_9/" + names["game/img/back.png"])[0], 200)
        self.assertEqual(self.operator.get("/demo/edition?n=9", data=b"")[0], 400)

    def test_a_published_edition_is_published_again_at_the_next_start(self):
        edition_file = os.path.join(self.program.name, "demo-edition")
        # (--demo-edition, what is published once started, the edition then published)
        cases = [(None, None, 1), (None, b"n=2", 2), (None, None, 2), (1, None, 1), (None, b"", 1), (None, None, 1)]
        for wanted, publish, expected in cases:
            with self.subTest(wanted=wanted, publish=publish):
                operator = Operator(edition=wanted, edition_file=edition_file)
                try:
                    if publish is not None:
                        self.assertEqual(operator.get("/demo/edition?" + publish.decode(), data=b"")[0], 200)
                    self.assertIn(b'"edition": %d' % expected, operator.get("/demo/edition")[2])
                    self.assertIn(b'edition="%d"' % expected, operator.get("/220_9/config/FileVersion.xml")[2])
                finally:
                    operator.close()

    def test_the_written_urls_config_names_this_operator_and_keeps_the_clients_sections(self):
        with open(self.urls_config, "rb") as file:
            text = file.read().decode("latin-1")
        self.assertTrue(text.startswith(MARKER))
        base = "http://127.0.0.1:%d" % self.operator.port
        for key, path in [("loginurl", "/mclient.html"), ("gameviewurl", "/"), ("kxmainurl", "/kxmain.php"),
                          ("resourceurl", "/220_9/"), ("flashtip", "/mc_msg"), ("version", "/mc_version"),
                          ("logstat", "/mc_log"), ("suggesturl", "/auth/mclient/mc_feedback.php")]:
            self.assertIn("%s=%s%s\n" % (key, base, path), text)

        # A later start rewrites [URLS] only: the sections the client writes keep their lines.
        client_part = "[APP]\r\ncookie=\xcd\xe6\xbc\xd2\r\n[WINDOW]\r\nshadowwnd=0\r\n"
        with open(self.urls_config, "wb") as file:
            file.write((text + client_part).encode("latin-1"))
        second = Operator(self.urls_config)
        try:
            with open(self.urls_config, "rb") as file:
                rewritten = file.read().decode("latin-1")
            self.assertIn("loginurl=http://127.0.0.1:%d/mclient.html\n" % second.port, rewritten)
            self.assertNotIn(base, rewritten)
            self.assertIn("[APP]\ncookie=\xcd\xe6\xbc\xd2\n[WINDOW]\nshadowwnd=0\n", rewritten)
        finally:
            second.close()

        # A urls.config that this machinery did not write is somebody's own: left alone.
        foreign = os.path.join(self.program.name, "operator.config")
        original = b"[URLS]\nloginurl=http://operator.example/login\n"
        with open(foreign, "wb") as file:
            file.write(original)
        refused = Operator(foreign)
        try:
            self.assertEqual(refused.port, 0)
            self.assertNotEqual(refused.process.wait(10), 0)
        finally:
            refused.close()
        with open(foreign, "rb") as file:
            self.assertEqual(file.read(), original)

        # --operator: the operator's [URLS] into the program directory's copy, the copy's other
        # sections kept; the operator's file only read.
        copy = os.path.join(self.program.name, "copy", "urls.config")
        script = os.path.join(os.path.dirname(ARGS.opsim), "demo", "urls_config.py")
        for login, expected in [("first", "[URLS]\nloginurl=http://operator.example/first\n"),
                                ("second", "[URLS]\nloginurl=http://operator.example/second\n[APP]\ncookie=kept\n")]:
            with self.subTest(login=login):
                source = "[URLS]\nloginurl=http://operator.example/%s\n" % login
                with open(foreign, "w") as file:
                    file.write(source)
                self.assertEqual(subprocess.run([sys.executable, script, "--from", foreign, "--into", copy]).returncode, 0)
                with open(copy) as file:
                    written = file.read()
                self.assertTrue(written.startswith(MARKER))
                self.assertEqual(written.split("\n", 1)[1], expected)
                with open(foreign) as file:
                    self.assertEqual(file.read(), source)
                with open(copy, "a") as file:
                    file.write("[APP]\ncookie=kept\n")
        self.assertNotEqual(subprocess.run([sys.executable, script, "--from", copy, "--into", foreign],
                                           capture_output=True).returncode, 0)

    def test_the_auto_drive_is_off_by_default_and_on_adds_its_script_to_the_login_and_hall_only(self):
        off = self.operator
        for data in (None, b""):
            for path in ("/demo/auto", "/demo/auto?step=sign-in", "/demo/auto.js"):
                with self.subTest(post=data is not None, path=path):
                    self.assertEqual(off.get(path, data)[0], 404)
        on = Operator(auto_drive="player")
        try:
            self.assertNotEqual(on.port, 0, "the demo operator did not start with --demo-auto-drive")
            status, content_type, script = on.get("/demo/auto.js")
            self.assertEqual((status, content_type), (200, "application/javascript; charset=utf-8"))
            looked_for = set(re.findall(r"getElementById\('(\w+)'\)", script.decode("utf-8")))
            # (path, the elements of the script's step on that page; None: a page it does not drive)
            cases = [("/mclient.html", {"account", "submit"}), ("/", {"enter"}),
                     ("/kxmain.php?" + signed_query(b"player"), None), ("/game.html?rpid=1&ipid=127.0.0.1", None),
                     ("/auth/mclient/mc_feedback.php", None), ("/auth/mclient/mc_logout.php", None),
                     ("/v2/pay.php", None), ("/index.php?r=site/MenuInfo", None), ("/forum.php", None)]
            for path, elements in cases:
                with self.subTest(path=path):
                    status, _, plain = off.get(path)
                    self.assertEqual(status, 200)
                    self.assertNotIn(b"auto.js", plain)
                    driven = on.get(path)[2]
                    if elements is None:
                        self.assertEqual(driven, plain)
                        continue
                    # The script comes last, after the page's own scripts have set up its handlers.
                    end = plain.rindex(b"</body>")
                    self.assertEqual(driven, plain[:end] + AUTO_DRIVE_SCRIPT + plain[end:])
                    self.assertEqual(set(re.findall(r'id="(\w+)"', plain.decode("utf-8"))) & looked_for, elements)
        finally:
            on.close()

    def test_the_auto_drive_allows_a_step_only_when_posted_and_refuses_any_other(self):
        on = Operator(auto_drive="player")
        try:
            # The state exactly as the pages' script polls it.
            script = on.get("/demo/auto.js")[2].decode("utf-8")
            polled = re.search(r"\.open\('GET', '([^']+)'\)", script).group(1)

            def state():
                status, content_type, body = on.get(polled)
                self.assertEqual((status, content_type), (200, "application/json"))
                return json.loads(body)
            nothing = {"account": "player", "sign-in": False, "enter": False}
            self.assertEqual(state(), nothing)

            hostile = ["", "SIGN-IN", "enter%20", "+enter", "sign-in%00", "sign-in%26step%3Denter", "%E8%BF%9B%E5%85%A5",
                       "%ff%fe", "%3Cscript%3Ealert(1)%3C%2Fscript%3E", "..%2F..%2Fauto", "e" * 60000]
            for step in hostile:
                with self.subTest(step=step[:40]):
                    status, content_type, body = on.get("/demo/auto?step=" + step, data=b"")
                    self.assertEqual((status, content_type), (400, "application/json"))
                    self.assertIn("error", json.loads(body))
            self.assertEqual(on.get("/demo/auto", data=b"")[0], 400)
            # Bytes that no HTTP library sends: GBK, a NUL, a target longer than a request line may be.
            for line, expected in [(b"POST /demo/auto?step=\xbd\xf8\xc8\xeb HTTP/1.1", 400),
                                   (b"POST /demo/auto?step=enter\x00 HTTP/1.1", 400),
                                   (b"POST /demo/auto?step=" + b"e" * 70000 + b" HTTP/1.1", 414)]:
                with self.subTest(line=line[:40]):
                    self.assertEqual(on.raw_status(line), expected)
            # Asking is not allowing: the script's own poll must never take a step.
            self.assertEqual(json.loads(on.get("/demo/auto?step=enter")[2]), nothing)
            self.assertIsNone(on.process.poll())
            self.assertEqual(state(), nothing)

            for step, allowed in [("sign-in", {"sign-in"}), ("enter", {"sign-in", "enter"}),
                                  ("sign-in", {"sign-in", "enter"})]:
                with self.subTest(step=step):
                    expected = dict(nothing, **{name: True for name in allowed})
                    status, _, body = on.get("/demo/auto?step=" + step, data=b"")
                    self.assertEqual(status, 200)
                    self.assertEqual(json.loads(body), expected)
                    self.assertEqual(state(), expected)
        finally:
            on.close()

    def test_the_auto_drive_account_comes_from_the_option_else_from_the_environment(self):
        # (--demo-auto-drive, the environment's value, the account driven; None: off)
        cases = [(None, "玩家一号", "玩家一号"), ("option", "environment", "option"), (None, "", None), ("", None, None)]
        for option, variable, account in cases:
            with self.subTest(option=option, variable=variable):
                environment = {} if variable is None else {AUTO_DRIVE_VARIABLE: variable}
                operator = Operator(auto_drive=option, environment=environment)
                try:
                    self.assertNotEqual(operator.port, 0)
                    status, _, body = operator.get("/demo/auto")
                    login = operator.get("/mclient.html")[2]
                    if account is None:
                        self.assertEqual(status, 404)
                        self.assertNotIn(b"auto.js", login)
                    else:
                        self.assertEqual(status, 200)
                        self.assertEqual(json.loads(body)["account"], account)
                        self.assertIn(AUTO_DRIVE_SCRIPT, login)
                finally:
                    operator.close()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--opsim", required=True)
    parser.add_argument("--resources", required=True)
    parser.add_argument("--update-run", required=True)
    parser.add_argument("--source", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
