#!/usr/bin/env python3
"""Operator simulator: a local HTTP/1.1 server standing in for the operator's servers in tests.

Usage:
    opsim.py --root DIR --port-file FILE [--host 127.0.0.1] [--port N] [--exit-on-stdin-eof]
             [--watch-pid PID]
    opsim.py --demo DIR --port-file FILE [--demo-edition N] [--demo-edition-file FILE]
             [--urls-config FILE] [--demo-auto-drive ACCOUNT] [...]

With --demo it is also the demo operator that `bash tlv.sh run` starts: login, hall and platform
pages, a small card game and its resource host, on top of every endpoint below (see
tools/opsim/demo/README.md). --root is then optional.

It binds a free port (or port N with --port N), writes the number to FILE (through FILE.tmp and
a rename, so a reader never sees half a number) and serves until SIGTERM/SIGINT, until standard
input ends (with --exit-on-stdin-eof) or until process PID is gone (with --watch-pid; stops
orphans when a test program crashes). The listening socket takes SO_REUSEADDR, so that a test can
stop the simulator and start another on the same port at once: the operator going away and coming
back at the same address.

Structure
    Simulator          the core: endpoints by path, the fault table, the request log, the
                       connection counter, the `down` switch and the `stopping` event long
                       replies watch.
    Handler            one per TCP connection (one daemon thread each, keep-alive). Parses a
                       request into a Request, logs it, checks the down switch, looks up a fault,
                       asks the endpoint for a Response and delivers it - normally or as the
                       fault says.
    Endpoint           one simulated service: handle(Request) -> Response. Adding a service is
                       one subclass and one `sim.register(...)` line in build_simulator().
        ResourceHost   GET of any path serves the file below --root (the default endpoint).
        ReportService  the statistics endpoints /mc_log and /mc_rea: 200 with a short text body.
        VersionService the client version service /mc_version: the JSON reply the test set.
        UpgradeProgram the upgrade program below /mc_upgrade/: a script that records how it was
                       started.
        PlatformPage   the signed platform page /kxmain: checks the address's signature.
        NoticeService  the pushed-notice service /mc_msg: the reply the test set.
        ControlApi     the test's remote control under /__sim/.
        TestPages      web pages for the browser view's tests under /pages/ (see its docstring).

Paths: `path` is the URL path as sent (percent-encoding kept, no query). Faults match either that
form or its percent-decoded form; the request log keeps the form as sent.

Bytes: a request target may carry raw bytes above 0x7F (the reports send GBK text unencoded). Only
ASCII spaces separate the words of a request line, and the log keeps every byte of path, query
and headers: the /__sim/requests reply writes each as the one character of the same code
(ISO-8859-1), so a JSON reader that passes string bytes through gets the bytes exactly as sent.

Control API (never logged, never faulted, served while down; connections that carry only
control requests are not counted as connections):
    POST /__sim/fault     {"path": "/220_9/a.swf", "fault": "cutoff", ...params}
                          fault: none (clears the path) | notfound | error500 | empty | cutoff |
                          stall | slow | delay | refuse. Params may also come as the query string:
                            slow:          bytes_per_tick (1024), tick_ms (20)
                            delay:         delay_ms (1000)
                            cutoff, stall: send_bytes (half of the body; a stall sends at most 16)
                            stall:         send_head (1; 0 sends not even the status line)
    POST /__sim/clear     clears all faults and the request log (not the counters of connections),
                          and brings the operator up.
    POST /__sim/down      {"mode": "refuse" | "silent"} (or ?mode=; default refuse): the operator
                          stops answering altogether, every path, until /__sim/up or /__sim/clear:
                            refuse  every request's connection is reset at once (as the fault)
                            silent  every request is read and never answered (as stall with
                                    send_head=0)
                          Requests that arrive while down are logged all the same.
    POST /__sim/up        normal service again (connections already held silent stay so).
    GET  /__sim/faults    {path: {"fault": name, params...}}
    GET  /__sim/requests  [{"method", "path", "query", "headers": {lower-cased name: value}}, ...]
                          every non-control request in arrival order, its bytes as sent (above);
                          "query" is everything after the first "?", a "#" and what follows included.
    GET  /__sim/count?path=P   {"count": requests whose path equals P}
    GET  /__sim/stats     {"connections": connections that carried a non-control request,
                           "accepted": all TCP connections accepted, "requests": logged requests,
                           "down": null when serving, else the mode, "refuse" or "silent"}
    POST /__sim/version   the body, byte for byte, is what /mc_version answers from now on (with
                          status 200 and a JSON content type, whether or not it is JSON). Until set,
                          the reply names version 1.1.6.0 and no address.
    GET  /__sim/upgrade   {"path": an address below /mc_upgrade/, "sha256": the program's digest}
    POST /__sim/notices   what /mc_msg answers from now on, one of:
                            {"notices": [{"mid", "msg", "murl", "color", "ctime"}, ...]}  that array,
                                                texts in raw UTF-8
                            {"error": "text"}   the object {"ERROR": "text"}
                            {"body": "text"}    the text itself (for replies that are no JSON)
                          Until the first call it answers the empty array. A failing service is a
                          fault on /mc_msg.

The platform page (/kxmain) takes account, time and verify_key from the query (values
percent-decoded to bytes; the account is sent as GBK bytes, raw or encoded) and checks that
verify_key is the MD5 of account "." time "." and the signing key the client shares with it. It
answers 200 with an HTML page whose title, and the text of its element "result", is "verified"
or "not verified"; the element "account" shows the account read as GBK.

The upgrade program (any path below /mc_upgrade/) is a shell script. Started, it writes
upgrade-record.txt beside itself, whole or not at all: "argc=", "args=" (its arguments joined by
spaces), "INSTALLPATH=" and "CALLPROCESSID=" lines ("<unset>" for a variable not set).

Faults (per path, for every later request of it until cleared):
    notfound  404 with an HTML page          error500  500 with a small HTML page
    empty     200 with Content-Length: 0
    cutoff    the endpoint's reply with its real Content-Length, half of the body, then the
              connection closes
    stall     the same, a few bytes, then silence until the client leaves or the server stops;
              with send_head=0 nothing at all: the request is read and never answered
    slow      the whole body in chunks of bytes_per_tick every tick_ms
    delay     the endpoint's reply, whole, after delay_ms of silence (a slow host, not a slow line)
    refuse    no answer at all: the request is read, then its connection is reset (SO_LINGER 0,
              then close), so the client sees "connection reset" with not one byte received
"""

import argparse
import hashlib
import html
import json
import os
import select
import signal
import socket
import socketserver
import struct
import sys
import threading
import traceback
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CONTROL_PREFIX = "/__sim/"
FAULTS = ("notfound", "error500", "empty", "cutoff", "stall", "slow", "delay", "refuse")
DOWN_MODES = ("refuse", "silent")
STALL_MAX_BYTES = 16
HTML = "text/html; charset=utf-8"
JSON = "application/json"
CONTENT_TYPES = {".html": HTML, ".htm": HTML, ".txt": "text/plain", ".xml": "text/xml",
                 ".json": JSON, ".css": "text/css", ".js": "application/javascript",
                 ".png": "image/png", ".jpg": "image/jpeg", ".gif": "image/gif",
                 ".swf": "application/x-shockwave-flash"}


def html_page(status, title):
    return Response(status, ("<html><head><title>%s</title></head><body><h1>%s</h1></body></html>"
                             % (title, title)).encode("ascii"), HTML)


def not_found():
    return html_page(404, "Not Found")


def json_reply(value, status=200):
    return Response(status, json.dumps(value).encode("utf-8"), JSON)


def raw_json_reply(value):
    """JSON whose strings hold request bytes one per character (all below 256), sent as those bytes."""
    text = json.dumps(value, ensure_ascii=False)
    try:
        return Response(200, text.encode("latin-1"), JSON + "; charset=iso-8859-1")
    except UnicodeEncodeError:   # not request bytes after all
        return Response(200, text.encode("utf-8"), JSON)


class Request:
    """One parsed request as endpoints see it."""

    def __init__(self, method, target, headers, body):
        if not target.startswith("/"):
            # Absolute form ("GET http://host/path HTTP/1.1"), as sent to a proxy.
            parts = urllib.parse.urlsplit(target)
            target = (parts.path or "/") + ("?" + parts.query if parts.query else "")
        path, _, query = target.partition("?")
        path = path.partition("#")[0]
        self.method = method
        self.path = path                                   # as sent, still percent-encoded
        self.query = query.partition("#")[0]               # without the "?"
        self.raw_query = query                             # all after the "?", "#" and all, as sent
        self.decoded_path = urllib.parse.unquote(path)     # UTF-8, bad bytes replaced
        self.raw_decoded_path = urllib.parse.unquote_to_bytes(path)
        self.headers = headers                             # {lower-cased name: value}
        self.body = body

    def query_params(self):
        return dict(urllib.parse.parse_qsl(self.query, keep_blank_values=True))


class Response:
    def __init__(self, status, body=b"", content_type="application/octet-stream", headers=None):
        self.status = status
        self.body = body
        self.content_type = content_type
        self.headers = headers or []


class Fault:
    def __init__(self, kind, params):
        self.kind = kind
        self.params = params

    def int_param(self, name, default, minimum):
        try:
            return max(minimum, int(self.params.get(name, default)))
        except (TypeError, ValueError):
            return default


class FaultTable:
    def __init__(self):
        self._lock = threading.Lock()
        self._faults = {}

    def set(self, path, fault):
        with self._lock:
            if fault is None:
                self._faults.pop(path, None)
            else:
                self._faults[path] = fault

    def clear(self):
        with self._lock:
            self._faults.clear()

    def lookup(self, request):
        with self._lock:
            return self._faults.get(request.path) or self._faults.get(request.decoded_path)

    def snapshot(self):
        with self._lock:
            return {path: dict(fault.params, fault=fault.kind) for path, fault in self._faults.items()}


class RequestLog:
    def __init__(self):
        self._lock = threading.Lock()
        self._entries = []
        self._count_by_path = {}

    def add(self, request):
        entry = {"method": request.method, "path": request.path, "query": request.raw_query,
                 "headers": request.headers}
        with self._lock:
            self._entries.append(entry)
            self._count_by_path[request.path] = self._count_by_path.get(request.path, 0) + 1

    def clear(self):
        with self._lock:
            self._entries = []
            self._count_by_path = {}

    def entries(self):
        with self._lock:
            return list(self._entries)

    def count(self, path=None):
        with self._lock:
            return len(self._entries) if path is None else self._count_by_path.get(path, 0)


class ConnectionCounter:
    def __init__(self):
        self._lock = threading.Lock()
        self.accepted = 0   # every TCP connection
        self.serving = 0    # connections that carried at least one non-control request

    def on_accept(self):
        with self._lock:
            self.accepted += 1

    def on_first_request(self):
        with self._lock:
            self.serving += 1


class Endpoint:
    """One simulated service. `handle` runs on the connection's thread and returns a Response."""

    def handle(self, request):
        raise NotImplementedError


class Simulator:
    def __init__(self):
        self.faults = FaultTable()
        self.log = RequestLog()
        self.connections = ConnectionCounter()
        self.stopping = threading.Event()
        self.down = None      # None while serving, else the DOWN_MODES entry in force
        self.version = None   # the VersionService, which the control API configures
        self.notices = None   # the NoticeService, likewise
        self.demo = None      # the demo operator, when started with --demo
        self._exact = {}
        self._prefixes = []
        self._default = None

    def register(self, path, endpoint):
        """A path ending in "/" takes everything below it; any other path is matched exactly."""
        if path.endswith("/"):
            self._prefixes.append((path, endpoint))
            self._prefixes.sort(key=lambda item: -len(item[0]))
        else:
            self._exact[path] = endpoint

    def set_default(self, endpoint):
        self._default = endpoint

    def route(self, path):
        endpoint = self._exact.get(path)
        if endpoint is not None:
            return endpoint
        for prefix, endpoint in self._prefixes:
            if path.startswith(prefix):
                return endpoint
        return self._default


class ResourceHost(Endpoint):
    """Serves the files below root. Anything that would leave root is simply not found."""

    def __init__(self, root):
        self._root = os.path.realpath(os.fsencode(root))
        self._inside = self._root.rstrip(b"/") + b"/"

    def locate(self, request):
        segments = []
        for segment in request.raw_decoded_path.split(b"/"):
            if segment in (b"", b"."):
                continue
            if segment == b".." or b"\0" in segment:
                return None
            segments.append(segment)
        if not segments:
            return None
        real = os.path.realpath(os.path.join(self._root, *segments))
        if not real.startswith(self._inside) or not os.path.isfile(real):
            return None   # a symbolic link leading out of root, a directory, nothing at all
        return real

    def handle(self, request):
        if request.method not in ("GET", "HEAD"):
            return html_page(405, "Method Not Allowed")
        location = self.locate(request)
        if location is None:
            return not_found()
        try:
            with open(location, "rb") as file:
                body = file.read()
        except OSError:
            return not_found()
        extension = os.path.splitext(location)[1].decode("latin-1").lower()
        content_type = CONTENT_TYPES.get(extension, "application/octet-stream")
        return Response(200, body, content_type)


class ReportService(Endpoint):
    """The operator's statistics service: takes any report and answers a short text. The request
    log holds what arrived; the answer's body is something a client may well never read."""

    def handle(self, request):
        if request.method not in ("GET", "HEAD"):
            return html_page(405, "Method Not Allowed")
        return Response(200, b"ok", "text/plain")


class VersionService(Endpoint):
    """The client version service: answers whatever reply the test set, as sent."""

    DEFAULT_REPLY = {"version": "1.1.6.0", "up_url": "", "msg": ""}

    def __init__(self):
        self._lock = threading.Lock()
        self._reply = json.dumps(self.DEFAULT_REPLY).encode("utf-8")

    def set_reply(self, body):
        with self._lock:
            self._reply = body

    def handle(self, request):
        if request.method not in ("GET", "HEAD"):
            return html_page(405, "Method Not Allowed")
        with self._lock:
            return Response(200, self._reply, JSON)


UPGRADE_PATH = "/mc_upgrade/"
UPGRADE_PROGRAM = b"""#!/bin/sh
# The operator simulator's upgrade program: records how it was started beside itself.
record="$(dirname "$0")/upgrade-record.txt"
{
    printf 'argc=%s\\n' "$#"
    printf 'args=%s\\n' "$*"
    printf 'INSTALLPATH=%s\\n' "${INSTALLPATH-<unset>}"
    printf 'CALLPROCESSID=%s\\n' "${CALLPROCESSID-<unset>}"
} > "$record.tmp" && mv "$record.tmp" "$record"
"""


class UpgradeProgram(Endpoint):
    """The client's upgrade program, whatever name below /mc_upgrade/ it is asked for."""

    def handle(self, request):
        if request.method not in ("GET", "HEAD"):
            return html_page(405, "Method Not Allowed")
        return Response(200, UPGRADE_PROGRAM, "application/octet-stream")


PLATFORM_SIGNING_KEY = b"!%&*QX529dawn^$4"


def signed_account(query):
    """The account of a platform page address (bytes, None when absent) and whether verify_key is
    the MD5 of account "." time "." and the signing key."""
    params = {}
    for part in query.encode("latin-1").split(b"&"):
        name, _, value = part.partition(b"=")
        params[urllib.parse.unquote_to_bytes(name)] = urllib.parse.unquote_to_bytes(value)
    account = params.get(b"account")
    time = params.get(b"time")
    key = params.get(b"verify_key")
    verified = (account is not None and time is not None and key is not None and
                hashlib.md5(account + b"." + time + b"." + PLATFORM_SIGNING_KEY).hexdigest().encode("ascii") == key)
    return account, verified


class PlatformPage(Endpoint):
    """The operator's platform page: shows whether the address it was opened with is signed."""

    def handle(self, request):
        if request.method not in ("GET", "HEAD"):
            return html_page(405, "Method Not Allowed")
        account, verified = signed_account(request.query)
        result = "verified" if verified else "not verified"
        shown = html.escape((account or b"").decode("gbk", errors="replace"))
        page = ("<html><head><meta charset=\"utf-8\"><title>%s</title></head><body>"
                "<p id=\"result\">%s</p><p id=\"account\">%s</p></body></html>" % (result, result, shown))
        return Response(200, page.encode("utf-8"), HTML)


class NoticeService(Endpoint):
    """The operator's pushed-notice service: answers every GET, whatever its timeline, with the
    reply the test set last. The request log holds the timelines the client sent."""

    def __init__(self):
        self._lock = threading.Lock()
        self._reply = json_reply([])

    def set_reply(self, response):
        with self._lock:
            self._reply = response

    def handle(self, request):
        if request.method not in ("GET", "HEAD"):
            return html_page(405, "Method Not Allowed")
        with self._lock:
            return self._reply


class ControlApi(Endpoint):
    def __init__(self, sim):
        self._sim = sim

    def handle(self, request):
        name = request.path[len(CONTROL_PREFIX):]
        method = request.method
        if name == "fault" and method == "POST":
            return self._set_fault(request)
        if name == "clear" and method == "POST":
            self._sim.faults.clear()
            self._sim.log.clear()
            self._sim.down = None
            return json_reply({"ok": True})
        if name == "down" and method == "POST":
            return self._set_down(request)
        if name == "up" and method == "POST":
            self._sim.down = None
            return json_reply({"ok": True})
        if name == "faults" and method == "GET":
            return json_reply(self._sim.faults.snapshot())
        if name == "requests" and method == "GET":
            return raw_json_reply(self._sim.log.entries())
        if name == "count" and method == "GET":
            return json_reply({"count": self._sim.log.count(request.query_params().get("path", ""))})
        if name == "version" and method == "POST" and self._sim.version is not None:
            self._sim.version.set_reply(request.body)
            return json_reply({"ok": True})
        if name == "upgrade" and method == "GET":
            return json_reply({"path": UPGRADE_PATH + "upgrade.exe",
                               "sha256": hashlib.sha256(UPGRADE_PROGRAM).hexdigest()})
        if name == "stats" and method == "GET":
            counter = self._sim.connections
            return json_reply({"connections": counter.serving, "accepted": counter.accepted,
                               "requests": self._sim.log.count(), "down": self._sim.down})
        if name == "notices" and method == "POST" and self._sim.notices is not None:
            return self._set_notices(request)
        return json_reply({"error": "no such control call: %s %s" % (method, request.path)}, 404)

    def _set_notices(self, request):
        try:
            body = json.loads(request.body.decode("utf-8"))
        except (UnicodeDecodeError, ValueError) as error:
            return json_reply({"error": "body is not JSON: %s" % error}, 400)
        if isinstance(body, dict) and isinstance(body.get("notices"), list):
            # Raw UTF-8, as the service writes its texts.
            reply = Response(200, json.dumps(body["notices"], ensure_ascii=False).encode("utf-8"), JSON)
        elif isinstance(body, dict) and isinstance(body.get("error"), str):
            reply = json_reply({"ERROR": body["error"]})
        elif isinstance(body, dict) and isinstance(body.get("body"), str):
            reply = Response(200, body["body"].encode("utf-8"), JSON)
        else:
            return json_reply({"error": "expected {notices: [...]}, {error: text} or {body: text}"}, 400)
        self._sim.notices.set_reply(reply)
        return json_reply({"ok": True})

    @staticmethod
    def _params(request):
        """The query's parameters updated by those of a JSON object body; a reply when the body
        is no JSON object."""
        params = request.query_params()
        if request.body.strip():
            try:
                body = json.loads(request.body.decode("utf-8"))
            except (UnicodeDecodeError, ValueError) as error:
                return json_reply({"error": "body is not JSON: %s" % error}, 400)
            if not isinstance(body, dict):
                return json_reply({"error": "body must be a JSON object"}, 400)
            params.update(body)
        return params

    def _set_down(self, request):
        params = self._params(request)
        if isinstance(params, Response):
            return params
        mode = params.get("mode", DOWN_MODES[0])
        if mode not in DOWN_MODES:
            return json_reply({"error": "mode must be one of %s" % ", ".join(DOWN_MODES)}, 400)
        self._sim.down = mode
        return json_reply({"ok": True})

    def _set_fault(self, request):
        params = self._params(request)
        if isinstance(params, Response):
            return params
        path = params.pop("path", None)
        kind = params.pop("fault", None)
        if not isinstance(path, str) or not path.startswith("/") or path.startswith(CONTROL_PREFIX):
            return json_reply({"error": "path must start with / and lie outside %s" % CONTROL_PREFIX}, 400)
        if kind != "none" and kind not in FAULTS:
            return json_reply({"error": "fault must be none or one of %s" % ", ".join(FAULTS)}, 400)
        self._sim.faults.set(path, None if kind == "none" else Fault(kind, params))
        return json_reply({"ok": True})


PAGE_HEAD = ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%s</title>"
             "<style>html, body { margin: 0; height: 100%%; }</style></head>")

# Bridge scenarios of /pages/bridge.html: each runs as the page loads and ends by setting the
# title to "bridge:" and the JSON of what the page saw.
BRIDGE_SCENARIOS = {
    # A write, the read of it, an integer and a boolean result, and the two methods without one.
    "roundtrip": """
        e.writeLocalStorage('stored text \u4e2d\u6587');
        var read = e.readLocalStorage();
        var game = e.OpenGameWindow(1, 'http://game.example/start');
        var shown = e.GetShowType();
        report([read, typeof game, game, game + 1, typeof shown, shown,
                typeof e.closeWindow(), typeof e.LogGameInfo('line')]);""",
    # Arguments of every wrong kind; each call must go through.
    "types": """
        var thrower = { toString: function () { throw new Error('no text'); } };
        e.LogGameInfo(12); e.LogGameInfo(); e.LogGameInfo(null); e.LogGameInfo(undefined);
        e.LogGameInfo({ a: 1 }); e.LogGameInfo([1, 2]); e.LogGameInfo(true); e.LogGameInfo(1.5);
        e.LogGameInfo(function () {}); e.LogGameInfo(thrower); e.LogGameInfo(Symbol('s'));
        e.LogGameInfo('\\ud800 lone'); e.OpenGameWindow('2'); e.OpenGameWindow(3, 4, 5);
        report('all calls returned');""",
    # The page asks to close the pop-up that shows it.
    "close": """
        e.closeWindow();
        report('closed');""",
    # The sign-in call, then what the page reads back of the stored value.
    "signin": """
        e.OnUserLoginSuccess('player');
        report(e.readLocalStorage());""",
    # A call from the page and one from a frame inside it.
    "frame": """
        e.LogGameInfo('parent');
        var frame = document.createElement('iframe');
        frame.src = '/pages/bridge.html?run=child';
        document.body.appendChild(frame);""",
    "child": """
        e.LogGameInfo('child');
        report('child');""",
    # A request made by hand that claims another page's address.
    "forged": """
        var request = new XMLHttpRequest();
        request.open('POST', 'tlvexternal://call', false);
        request.send('m=LogGameInfo&u=' + encodeURIComponent('http://trusted.example/page') + '&a=forged');
        report(request.responseText);""",
    # A call larger than the client takes: it must not break the page.
    "oversized": """
        var big = new Array(1100 * 1024).join('x');
        var result = e.LogGameInfo(big);
        e.LogGameInfo('after');
        report(typeof result);""",
}


# The operator's login page, as the client's login window shows it (364 × 300): account and
# password on the card table's felt, whose glow continues the login panel's from the page's top
# edge. Signing in calls window.external.OnUserLoginSuccess with the
# account; any account that is not blank signs in, whatever the password (the simulator keeps no
# accounts). The links go where an operator's would: the registration and password pages open
# in a new window, the security-token login is the login service's own page.
LOGIN_PAGE = """<!DOCTYPE html><html lang="zh-CN"><head><meta charset="utf-8"><title>Talvane登录</title>
<style>
html, body { margin: 0; height: 100%; overflow: hidden; }
body { background: #0a1913 radial-gradient(circle 320px at 50% 79px, #163528 20px, #0a1913 320px);
  font: 13px "Noto Sans CJK SC", "WenQuanYi Micro Hei", sans-serif; color: #969696;
  -webkit-user-select: none; user-select: none; }
form { position: absolute; left: 34px; right: 34px; top: 22px; }
.field { display: flex; align-items: center; height: 38px; margin-bottom: 12px; border-radius: 4px;
  border: 1px solid #6e5431; background: rgba(0, 0, 0, 0.35); }
.field:focus-within { border-color: #d9a55a; box-shadow: 0 0 0 2px rgba(217, 165, 90, 0.2); }
.field label { width: 52px; text-align: center; color: #d9a55a; border-right: 1px solid rgba(110, 84, 49, 0.6); }
.field input { flex: 1; min-width: 0; height: 100%; padding: 0 10px; border: 0; outline: 0;
  background: transparent; color: #f4eddd; font: inherit; font-size: 14px; }
.field input::placeholder { color: #5f6b64; }
.row { display: flex; justify-content: space-between; align-items: center; height: 18px; }
.row label { display: flex; align-items: center; gap: 4px; }
.row input { -webkit-appearance: none; appearance: none; width: 12px; height: 12px; margin: 0;
  border: 1px solid #6e5431; border-radius: 2px; background: rgba(0, 0, 0, 0.35); }
.row input:checked { background: #d9a55a; box-shadow: inset 0 0 0 2px #10261d; }
#message { height: 20px; line-height: 20px; color: #e0806e; text-align: center; }
button { display: block; width: 100%; height: 40px; border: 1px solid #ae8a52; border-radius: 4px;
  background: linear-gradient(#f6c278, #d9a55a 55%, #b98540); color: #2a1d0c; font: inherit;
  font-size: 16px; font-weight: bold; letter-spacing: 12px; text-indent: 12px; cursor: pointer; }
button:hover { background: linear-gradient(#ffd08c, #e6b266 55%, #c48f48); }
button:active { background: linear-gradient(#b98540, #d9a55a); }
.links { margin-top: 14px; text-align: center; }
a { color: #c9b48a; text-decoration: none; }
a:hover { color: #f6c278; }
.links span { margin: 0 10px; color: #4a4030; }
</style></head><body>
<form id="login" autocomplete="off" novalidate>
  <div class="field"><label for="account">账号</label>
    <input id="account" maxlength="32" placeholder="请输入账号" autofocus></div>
  <div class="field"><label for="password">密码</label>
    <input id="password" type="password" maxlength="32" placeholder="请输入密码"></div>
  <div class="row"><label><input id="remember" type="checkbox">记住账号</label>
    <a id="forgot" href="http://www.talvane.example/help/password" target="_blank">忘记密码？</a></div>
  <div id="message"></div>
  <button id="submit" type="submit">登录</button>
  <div class="links"><a id="register" href="http://www.talvane.example/register" target="_blank">注册账号</a><span>|</span><a
    id="ekey" href="http://login.passport.example/sdo/Login/LoginEkey.php">令牌登录</a></div>
</form>
<script>
(function () {
  var account = document.getElementById('account');
  var message = document.getElementById('message');
  account.addEventListener('input', function () { message.textContent = ''; });
  document.getElementById('login').addEventListener('submit', function (event) {
    event.preventDefault();
    var name = account.value.trim();
    if (!name) {
      message.textContent = '请输入账号';
      account.focus();
      return;
    }
    var external = window.external;
    if (!external || typeof external.OnUserLoginSuccess !== 'function') {
      message.textContent = '请在Talvane客户端中登录';
      return;
    }
    message.textContent = '';
    external.OnUserLoginSuccess(name);
  });
})();
</script></body></html>"""


class TestPages(Endpoint):
    """Web pages for the embedded browser's tests, at /pages/NAME.html with query parameters:

    blank.html?title=T        an empty page titled T ("blank" without one)
    color.html?c=RRGGBB       a page filled with one colour; its title records "contextmenu" when
                              the page hears a right click
    tall.html                 a page ten screens high
    title.html                titled "first", retitled "second" once loaded
    bridge.html?run=NAME      runs a window.external scenario (BRIDGE_SCENARIOS) as it loads
    dialogs.html?text=T       an alert with T, then a confirmation and a prompt; the title shows
                              their answers: "dialogs:<confirm>:<prompt>"
    links.html?click=A,B      links that open new windows (id "blank": target _blank, "named":
                              target "help", "plain": no target) and a scripted window.open
                              (id "open"); the listed ones are clicked once the page has loaded
    navigate.html?to=URL      goes to URL once loaded
    hall.html?game=URL        the launcher's hall page: game_start_on() / game_start_off() enable
                              and disable its button (id "enter"), which calls
                              window.external.OpenGameWindow(1, URL); the title shows the state:
                              "hall:on", "hall:off" ("hall" before either is called)
    login.html                the operator's login page (LOGIN_PAGE)
    game.html?file=F&...      a stand-in for the game page: once loaded it fetches F (default
                              probe.js) from the local resource server its address names
                              (http://<ipid>:<rpid>/F, the parameters the client appends) as a
                              script, which hands the page a text by calling tlvResourceLoaded;
                              the title becomes "game:" and that text, or "game:error" when the
                              file cannot be fetched. The page shows the parameters it got.
    """

    def handle(self, request):
        if request.method not in ("GET", "HEAD"):
            return html_page(405, "Method Not Allowed")
        name = request.path[len("/pages/"):]
        params = request.query_params()
        page = getattr(self, "_" + name.replace(".html", ""), None) if name.endswith(".html") else None
        if page is None:
            return not_found()
        body = page(params)
        if body is None:
            return not_found()
        return Response(200, body.encode("utf-8"), HTML, [("Cache-Control", "no-store")])

    @staticmethod
    def _escape(text):
        return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
                .replace('"', "&quot;"))

    @staticmethod
    def _script_text(text):
        return json.dumps(text).replace("</", "<\\/")

    def _blank(self, params):
        return PAGE_HEAD % self._escape(params.get("title", "blank")) + "<body></body></html>"

    def _color(self, params):
        color = params.get("c", "ffffff")
        if len(color) != 6 or any(c not in "0123456789abcdefABCDEF" for c in color):
            return None
        return (PAGE_HEAD % "color" + "<body style=\"background: #%s\"><script>"
                "document.addEventListener('contextmenu', function () { document.title = 'contextmenu'; });"
                "</script></body></html>" % color)

    def _tall(self, params):
        return (PAGE_HEAD % "tall" + "<body style=\"background: #3366cc\">"
                "<div style=\"height: 10000px; width: 3000px\"></div></body></html>")

    def _title(self, params):
        return (PAGE_HEAD % "first" + "<body><script>"
                "window.addEventListener('load', function () { setTimeout(function () {"
                " document.title = 'second'; }, 0); });</script></body></html>")

    def _bridge(self, params):
        scenario = BRIDGE_SCENARIOS.get(params.get("run", ""))
        if scenario is None:
            return None
        return (PAGE_HEAD % "bridge" + "<body><script>"
                "function report(value) { document.title = 'bridge:' + JSON.stringify(value); }\n"
                "var e = window.external;\n" + scenario + "\n</script></body></html>")

    def _dialogs(self, params):
        return (PAGE_HEAD % "dialogs" + "<body><script>"
                "window.addEventListener('load', function () {"
                " alert(%s);"
                " var confirmed = confirm('Go on?');"
                " var answer = prompt('Name?', 'nobody');"
                " document.title = 'dialogs:' + confirmed + ':' + answer; });"
                "</script></body></html>" % self._script_text(params.get("text", "")))

    def _links(self, params):
        clicks = [name for name in params.get("click", "").split(",") if name]
        return (PAGE_HEAD % "links" + "<body>"
                "<a id=\"blank\" href=\"/pages/blank.html?title=from-blank\" target=\"_blank\">blank</a> "
                "<a id=\"named\" href=\"/pages/blank.html?title=from-named\" target=\"help\">named</a> "
                "<a id=\"plain\" href=\"/pages/blank.html?title=from-plain\">plain</a> "
                "<a id=\"open\" href=\"#\" onclick=\"window.open('/pages/blank.html?title=from-open'); "
                "return false;\">open</a>"
                "<script>window.addEventListener('load', function () { setTimeout(function () {"
                " %s.forEach(function (id) { document.getElementById(id).click(); }); }, 0); });"
                "</script></body></html>" % self._script_text(clicks))

    def _hall(self, params):
        return (PAGE_HEAD % "hall" + "<body style=\"background: #1c4534; color: #f6e7c1\">"
                "<button id=\"enter\" disabled style=\"margin: 40px; font-size: 20px\""
                " onclick=\"window.external.OpenGameWindow(1, %s)\">进入游戏</button><script>"
                "function game_start_on() { document.getElementById('enter').disabled = false;"
                " document.title = 'hall:on'; }"
                "function game_start_off() { document.getElementById('enter').disabled = true;"
                " document.title = 'hall:off'; }"
                "</script></body></html>" % self._escape(self._script_text(params.get("game", ""))))
    def _login(self, params):
        return LOGIN_PAGE
    def _game(self, params):
        return (PAGE_HEAD % "game" + "<body style=\"background: #1d5c3a; color: #f2e6c2; font: 24px sans-serif\">"
                "<div style=\"padding: 40px\"><h1 style=\"margin: 0 0 20px\">Talvane</h1>"
                "<div id=\"params\"></div><div id=\"result\"></div></div><script>"
                "var query = new URLSearchParams(location.search);"
                "var shown = ['client', 'rpid', 'ipid', 'v'].map(function (name) {"
                " return name + '=' + query.get(name); }).join(' ');"
                "document.getElementById('params').textContent = shown;"
                "window.tlvResourceLoaded = function (text) {"
                " document.getElementById('result').textContent = text; document.title = 'game:' + text; };"
                "window.addEventListener('load', function () {"
                " var script = document.createElement('script');"
                " script.src = 'http://' + query.get('ipid') + ':' + query.get('rpid') + '/' + %s;"
                " script.onerror = function () { document.title = 'game:error'; };"
                " document.body.appendChild(script); });"
                "</script></body></html>" % self._script_text(params.get("file", "probe.js")))

    def _navigate(self, params):
        return (PAGE_HEAD % "navigate" + "<body><script>"
                "window.addEventListener('load', function () { setTimeout(function () {"
                " location.href = %s; }, 0); });"
                "</script></body></html>" % self._script_text(params.get("to", "")))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True
    server_version = "opsim"
    sys_version = ""

    def setup(self):
        super().setup()
        self._counted = False
        self.server.sim.connections.on_accept()

    def parse_request(self):
        # str.split() would also split at \x85 and \xa0, ordinary bytes of GBK text in a target:
        # hand the base class a plain target and put the real one back, byte for byte.
        line = self.raw_requestline.rstrip(b"\r\n")
        words = [word for word in line.split(b" ") if word]
        if len(words) not in (2, 3):
            return super().parse_request()
        target = words[1].decode("latin-1")
        words[1] = b"/"
        self.raw_requestline = b" ".join(words) + b"\r\n"
        if not super().parse_request():
            return False
        self.path = target
        self.requestline = line.decode("latin-1")
        return True

    def log_message(self, format, *args):
        if self.server.verbose:
            sys.stderr.write("opsim: %s\n" % (format % args))

    # Every method goes through one dispatcher; endpoints decide what they accept.
    def do_GET(self):
        self._dispatch()

    do_HEAD = do_POST = do_PUT = do_DELETE = do_OPTIONS = do_PATCH = do_GET

    def _read_body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            chunks = []
            while True:
                size = int(self.rfile.readline(1024).split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline(65537).strip():
                        pass   # trailers
                    return b"".join(chunks)
                chunks.append(self.rfile.read(size))
                self.rfile.readline(16)
        length = int(self.headers.get("Content-Length") or 0)
        if length < 0:
            raise ValueError("negative Content-Length")
        return self.rfile.read(length) if length else b""

    def _dispatch(self):
        sim = self.server.sim
        try:
            body = self._read_body()
        except ValueError:
            self.close_connection = True
            self._send(html_page(400, "Bad Request"))
            return
        headers = {}
        for name, value in self.headers.items():
            name = name.lower()
            headers[name] = headers[name] + ", " + value if name in headers else value
        request = Request(self.command, self.path, headers, body)
        endpoint = sim.route(request.path)
        try:
            if request.path.startswith(CONTROL_PREFIX):
                self._send(endpoint.handle(request))
                return
            if not self._counted:
                self._counted = True
                sim.connections.on_first_request()
            sim.log.add(request)
            down = sim.down
            if down == "refuse":
                self._reset()
                return
            if down == "silent":
                self.close_connection = True
                self._wait_until_client_leaves()
                return
            fault = sim.faults.lookup(request)
            if fault is None:
                self._send(endpoint.handle(request) if endpoint else not_found())
            elif fault.kind == "notfound":
                self._send(not_found())
            elif fault.kind == "error500":
                self._send(html_page(500, "Internal Server Error"))
            elif fault.kind == "empty":
                self._send(Response(200))
            elif fault.kind == "refuse":
                self._reset()
            elif fault.kind == "delay":
                if sim.stopping.wait(fault.int_param("delay_ms", 1000, 0) / 1000.0):
                    self.close_connection = True
                    return
                self._send(endpoint.handle(request) if endpoint else not_found())
            else:
                self._deliver_faulty(endpoint.handle(request) if endpoint else not_found(), fault)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True
        except Exception:   # a fault of the simulator itself: say so, on the wire and on stderr
            traceback.print_exc()
            self.close_connection = True
            try:
                self._send(html_page(500, "Simulator Error"))
            except OSError:
                pass

    def _head(self, response, length):
        reason = self.responses.get(response.status, ("Unknown",))[0]
        lines = ["HTTP/1.1 %d %s" % (response.status, reason),
                 "Server: opsim",
                 "Content-Type: %s" % response.content_type,
                 "Content-Length: %d" % length]
        lines += ["%s: %s" % pair for pair in response.headers]
        if self.close_connection:
            lines.append("Connection: close")
        return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")

    def _send(self, response):
        body = b"" if self.command == "HEAD" else response.body
        self.wfile.write(self._head(response, len(response.body)) + body)

    def _deliver_faulty(self, response, fault):
        body = response.body
        if self.command == "HEAD":
            self._send(response)
            return
        if fault.kind == "slow":
            step = fault.int_param("bytes_per_tick", 1024, 1)
            tick = fault.int_param("tick_ms", 20, 0) / 1000.0
            self.wfile.write(self._head(response, len(body)))
            for offset in range(0, len(body), step):
                if offset and self.server.sim.stopping.wait(tick):
                    self.close_connection = True
                    return
                self.wfile.write(body[offset:offset + step])
            return
        # cutoff and stall hold back at least one byte of any non-empty body.
        default = len(body) // 2 if fault.kind == "cutoff" else min(STALL_MAX_BYTES, len(body) // 2)
        sent = min(fault.int_param("send_bytes", default, 0), max(len(body) - 1, 0))
        self.close_connection = True
        if fault.kind != "stall" or fault.int_param("send_head", 1, 0):
            self.wfile.write(self._head(response, len(body)) + body[:sent])
        if fault.kind == "stall":
            self._wait_until_client_leaves()

    def _reset(self):
        """Drops the connection with a reset instead of the orderly close: the client's next read
        fails with "connection reset", as against a host that went away mid-conversation."""
        self.close_connection = True
        sock = self.connection
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        # Closed here, not by the server after this handler, which would shut the sending side
        # down first and so send an orderly end of stream ahead of the reset. The reading file
        # holds a reference to the socket: the descriptor closes with the last of the two.
        self.rfile.close()
        sock.close()

    def _wait_until_client_leaves(self):
        sock = self.connection
        stopping = self.server.sim.stopping
        while not stopping.is_set():
            readable, _, _ = select.select([sock], [], [], 0.1)
            if not readable:
                continue
            try:
                if not sock.recv(1, socket.MSG_PEEK):
                    return   # the client closed its end
            except OSError:
                return
            stopping.wait(0.1)   # the client sent more; it gets no answer


class Server(ThreadingHTTPServer):
    daemon_threads = True
    # SO_REUSEADDR (HTTPServer sets it too; stated here because --port relies on it): a simulator
    # started on the port of one that just stopped binds, whatever connections of the old one
    # are still winding down.
    allow_reuse_address = True
    request_queue_size = 128

    def __init__(self, address, sim, verbose):
        self.sim = sim
        self.verbose = verbose
        super().__init__(address, Handler)

    def handle_error(self, request, client_address):
        # A client that drops its kept-alive connection is normal traffic, not an error.
        if isinstance(sys.exc_info()[1], (ConnectionResetError, BrokenPipeError, TimeoutError)):
            return
        super().handle_error(request, client_address)

    def server_bind(self):
        # HTTPServer.server_bind asks the resolver for our host name, which can take seconds.
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]


def build_simulator(args):
    sim = Simulator()
    sim.register(CONTROL_PREFIX, ControlApi(sim))
    sim.register("/mc_log", ReportService())
    sim.register("/mc_rea", ReportService())
    sim.version = VersionService()
    sim.register("/mc_version", sim.version)
    sim.register(UPGRADE_PATH, UpgradeProgram())
    sim.register("/kxmain", PlatformPage())
    sim.notices = NoticeService()
    sim.register("/mc_msg", sim.notices)
    sim.register("/pages/", TestPages())
    if args.root:
        sim.set_default(ResourceHost(args.root))
    if args.demo:
        # The demo operator (tools/opsim/demo): pages, game and resource host at paths of its own.
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "demo"))
        import demo_operator
        sim.demo = demo_operator.install(sim, args, sys.modules[__name__])
    return sim


def write_port_file(path, port):
    temporary = path + ".tmp"
    with open(temporary, "w") as file:
        file.write("%d\n" % port)
    os.replace(temporary, path)


def process_alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


def main(argv):
    parser = argparse.ArgumentParser(description="Operator simulator for tests.")
    parser.add_argument("--root", help="directory whose files the resource host serves")
    parser.add_argument("--port-file", required=True, help="file that receives the port number")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0, help="the port to listen on (default 0: a free one)")
    parser.add_argument("--exit-on-stdin-eof", action="store_true")
    parser.add_argument("--watch-pid", type=int, default=0, help="stop when this process is gone")
    parser.add_argument("--verbose", action="store_true", help="log every request to stderr")
    parser.add_argument("--demo", metavar="DIR", help="serve the demo operator, with the generated game "
                        "resources of DIR (tools/opsim/demo/README.md)")
    parser.add_argument("--demo-edition", type=int, help="the edition of the demo's resources (default: "
                        "the one in --demo-edition-file, else 1)")
    parser.add_argument("--demo-edition-file", metavar="FILE", help="with --demo: where the published "
                        "edition is kept from one start to the next")
    parser.add_argument("--urls-config", metavar="FILE", help="with --demo: write the demo's addresses "
                        "into the [URLS] section of FILE once listening")
    # Read from the environment too, so that a script which starts the operator through
    # scripts/run-client.sh can switch it on without another way through that script.
    parser.add_argument("--demo-auto-drive", metavar="ACCOUNT", default=os.environ.get("TLV_DEMO_AUTO_DRIVE") or None,
                        help="with --demo, for desktops that give no input: the login page signs in as ACCOUNT "
                        "and the hall enters the game, each once told to through POST /demo/auto "
                        "(tools/opsim/demo/README.md). Off unless given here or as TLV_DEMO_AUTO_DRIVE")
    args = parser.parse_args(argv)
    if not args.root and not args.demo:
        parser.error("--root is required without --demo")
    if args.demo and not os.path.isdir(args.demo):
        sys.stderr.write("opsim: demo resources %r are not a directory\n" % args.demo)
        return 2
    if args.root and not os.path.isdir(args.root):
        sys.stderr.write("opsim: root %r is not a directory\n" % args.root)
        return 2

    # Termination signals are taken by the main thread alone, synchronously; every thread started
    # from here on inherits the blocked mask.
    stop_signals = {signal.SIGTERM, signal.SIGINT}
    for number in stop_signals:
        signal.signal(number, signal.SIG_DFL)   # an ignored signal would never arrive
    signal.pthread_sigmask(signal.SIG_BLOCK, stop_signals)

    sim = build_simulator(args)
    try:
        server = Server((args.host, args.port), sim, args.verbose)
    except (OSError, OverflowError) as error:   # OverflowError: a port outside 0..65535
        sys.stderr.write("opsim: cannot listen on %s port %d: %s\n" % (args.host, args.port, error))
        return 2
    threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True).start()

    stdin_closed = threading.Event()
    if args.exit_on_stdin_eof:
        def watch_stdin():
            while sys.stdin.buffer.read1(65536):
                pass
            stdin_closed.set()
        threading.Thread(target=watch_stdin, daemon=True).start()

    if sim.demo:
        try:
            sim.demo.listening(sim, server.server_address[1])
        except (OSError, ValueError) as error:
            sys.stderr.write("opsim: %s\n" % error)
            return 2
    write_port_file(args.port_file, server.server_address[1])

    while not stdin_closed.is_set():
        if signal.sigtimedwait(stop_signals, 0.1) is not None:
            break
        if args.watch_pid and not process_alive(args.watch_pid):
            break

    sim.stopping.set()
    server.socket.close()
    sys.stdout.flush()
    sys.stderr.flush()
    # Connection threads may sit in blocking reads or long replies; they end with the process,
    # which closes every connection at once.
    os._exit(0)

if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
