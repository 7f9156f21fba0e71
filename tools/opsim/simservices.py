"""The operator's services as the simulator plays them, each an Endpoint of simcore:

    ResourceHost   GET of any path serves the file below --root (the default endpoint).
    ReportService  the statistics endpoints /mc_log and /mc_rea: 200 with a short text body.
    VersionService the client version service /mc_version: the JSON reply the test set.
    UpgradeProgram the upgrade program below /mc_upgrade/: a script that records how it was
                   started.
    PlatformPage   the signed platform page /kxmain: checks the address's signature.
    NoticeService  the pushed-notice service /mc_msg: the reply the test set.

The platform page (/kxmain) takes account, time and verify_key from the query (values
percent-decoded to bytes; the account is sent as GBK bytes, raw or encoded) and checks that
verify_key is the MD5 of account "." time "." and the signing key the client shares with it. It
answers 200 with an HTML page whose title, and the text of its element "result", is "verified"
or "not verified"; the element "account" shows the account read as GBK.

The upgrade program (any path below /mc_upgrade/) is a shell script. Started, it writes
upgrade-record.txt beside itself, whole or not at all: "argc=", "args=" (its arguments joined by
spaces), "INSTALLPATH=" and "CALLPROCESSID=" lines ("<unset>" for a variable not set).
"""

import hashlib
import html
import json
import os
import threading
import urllib.parse

from simcore import HTML, JSON, Endpoint, Response, html_page, json_reply, not_found

CONTENT_TYPES = {".html": HTML, ".htm": HTML, ".txt": "text/plain", ".xml": "text/xml",
                 ".json": JSON, ".css": "text/css", ".js": "application/javascript",
                 ".png": "image/png", ".jpg": "image/jpeg", ".gif": "image/gif",
                 ".swf": "application/x-shockwave-flash"}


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


class ReplyService(Endpoint):
    """A service that answers every GET with the reply the test set last (a Response)."""

    def __init__(self, reply):
        self._lock = threading.Lock()
        self._reply = reply

    def set_reply(self, response):
        with self._lock:
            self._reply = response

    def handle(self, request):
        if request.method not in ("GET", "HEAD"):
            return html_page(405, "Method Not Allowed")
        with self._lock:
            return self._reply


class VersionService(ReplyService):
    """The client version service: answers whatever reply the test set, as sent."""

    DEFAULT_REPLY = {"version": "1.1.6.0", "up_url": "", "msg": ""}

    def __init__(self):
        super().__init__(Response(200, json.dumps(self.DEFAULT_REPLY).encode("utf-8"), JSON))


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

    def describe(self):
        """An address of the program and its digest, as the control API tells them."""
        return {"path": UPGRADE_PATH + "upgrade.exe", "sha256": hashlib.sha256(UPGRADE_PROGRAM).hexdigest()}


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


class NoticeService(ReplyService):
    """The operator's pushed-notice service: answers every GET, whatever its timeline, with the
    reply the test set last. The request log holds the timelines the client sent."""

    def __init__(self):
        super().__init__(json_reply([]))
