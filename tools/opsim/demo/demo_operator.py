"""The demo operator: the simulator's default content when started with --demo DIR.

It plays every host of the game's operator on one port, so that the client shows real pages and a
real game without any outside server. README.md beside this file lists the paths, the urls.config
it writes and how to publish the second edition of a resource.

Pages (templates in pages/, served without caching):
    /                               the hall (gameviewurl)
    /mclient.html                   the login page (loginurl)
    /kxmain.php                     the platform page (kxmainurl, the "大神直播" tab): live tables
                                    to watch; greets the account when the address carries its
                                    signature
    /game.html                      the game page (mainpage and the hall's game address): frames
                                    the game, which the local resource server serves from the cache
    /auth/mclient/mc_feedback.php   the feedback page (suggesturl); a POST thanks the player
    /auth/mclient/mc_logout.php     the logout page: back to the login page
    /v2/pay.php, /index.php?r=site/MenuInfo, /index.php?r=site/MenuAcctSafe, /forum.php
                                    the recharge, account (accountinfourl), password
                                    (modifypwdurl) and forum (forumurl, gameforumurl) pages
    /news.php, /kefu.php            the news (newsurl) and customer-service (kefuurl) pages
Every page is also served below "/" + the name of the host that carries it in the client's
built-in addresses (OUTSIDE_HOSTS), for instance /pay.talvane.example/v2/pay.php: such an
address reaches this operator on 127.0.0.1 and still names its host, which is what the client
looks for when it decides that a recharge page opens in a window of its own.

Resources (the resource host, below RESOURCE_PREFIX):
    config/FileVersion.xml, config/simplified/Res.xml, and every file they name: FileVersion files
    at their content-tagged names (dir + md5 + "_" + file), Res files at their plain names.
    The files come from res/ beside this file and from the generated directory DIR (card
    pictures, chips, felt, sounds, deck.json). A file below "editions/N/" in either replaces the
    file of the same path in edition N. The operator holds every edition's FileVersion files, so a
    client that still has an older manifest can fetch what it names.

Control (besides the simulator's own under /__sim/):
    GET  /demo/edition          {"edition": current, "editions": [all]}
    POST /demo/edition?n=N      publishes edition N (without n: the next one, round); with
                                --demo-edition-file FILE the edition is kept in FILE, and the
                                next start publishes it again (unless --demo-edition says other)
    GET  /demo/res/NAME         a resource of the current edition by its plain name (the
                                operator's own pages show cards with it)
    GET  /demo/style.css, /demo/common.js   the pages' shared style and script

Auto-drive (only with --demo-auto-drive ACCOUNT; otherwise the paths below are not found and every
page is served exactly as without it). A desktop that gives no input, such as a compositor with no
seat, cannot type into the login page or press "进入游戏"; there the operator drives both pages
through their own buttons, each step once it is told to, so that whoever watches can first look at
the window:
    GET  /demo/auto             {"account": ACCOUNT, "sign-in": bool, "enter": bool}
    POST /demo/auto?step=S      S = sign-in: the login page fills in ACCOUNT and clicks "登录";
                                S = enter: the hall clicks "进入游戏" once it is enabled
    GET  /demo/auto.js          the script that the login and hall pages then load: it asks for
                                GET /demo/auto until its step is allowed
"""

import hashlib
import html
import json
import os
import re
import threading
import time
import urllib.parse

import urls_config

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES_DIR = os.path.join(HERE, "pages")
RES_DIR = os.path.join(HERE, "res")

RESOURCE_PREFIX = "/220_9/"
FILE_VERSION_PATH = "config/FileVersion.xml"
RES_PATH = "config/simplified/Res.xml"
# Names that go into Res.xml (data and sounds); every other file goes into FileVersion.xml.
RES_DIRECTORIES = ("game/data/", "game/sound/")
EDITIONS_DIR = "editions/"
MAX_RESOURCE_BYTES = 16 * 1024 * 1024

# The hosts of the client's built-in addresses whose pages this operator also serves below
# "/" + host: the game web host, the payment host, the account service and the forum.
OUTSIDE_HOSTS = ("www.talvane.example", "pay.talvane.example", "account.talvane-id.example",
                 "bbs.talvane.example")
PAYMENT_HOST_NAME = "pay.talvane.example"

# The operator's pages by path: their templates in pages/.
PAGES = {
    "/": "hall.html",
    "/mclient.html": "login.html",
    "/kxmain.php": "platform.html",
    "/game.html": "game.html",
    "/auth/mclient/mc_feedback.php": "feedback.html",
    "/auth/mclient/mc_logout.php": "logout.html",
    "/v2/pay.php": "pay.html",
    "/index.php": None,        # the account service: its page follows the query's "r"
    "/forum.php": "forum.html",
    "/news.php": "news.html",
    "/kefu.php": "kefu.html",
}
ACCOUNT_SERVICE_PAGES = {"site/MenuInfo": "account.html", "site/MenuAcctSafe": "password.html"}
# The one page that takes a POST.
FEEDBACK_PATH = "/auth/mclient/mc_feedback.php"
# The pages that load the auto-drive script when it is on, and the steps it takes.
AUTO_DRIVE_PAGES = ("login.html", "hall.html")
AUTO_DRIVE_STEPS = ("sign-in", "enter")
AUTO_DRIVE_SCRIPT = b'<script src="/demo/auto.js"></script>\n'
STATIC_FILES = {"style.css": "text/css; charset=utf-8", "common.js": "application/javascript; charset=utf-8"}
CONTENT_TYPES = {".png": "image/png", ".wav": "audio/wav", ".json": "application/json",
                 ".js": "application/javascript; charset=utf-8", ".css": "text/css; charset=utf-8",
                 ".html": "text/html; charset=utf-8", ".xml": "text/xml; charset=utf-8"}
NO_STORE = [("Cache-Control", "no-store")]


def stored_name(name, prefix):
    directory, _, file_name = name.rpartition("/")
    directory = directory + "/" if directory else ""
    return directory + (prefix + "_" + file_name if prefix else file_name)


class Resource:
    def __init__(self, name, content, version):
        self.name = name
        self.content = content
        self.version = version
        self.md5 = hashlib.md5(content).hexdigest()
        self.in_res = name.startswith(RES_DIRECTORIES)

    def host_path(self):
        """Where the resource host serves it, below RESOURCE_PREFIX."""
        return self.name if self.in_res else stored_name(self.name, self.md5)

    def cache_path(self):
        """Where the client stores it, below its cache."""
        return stored_name(self.name, self.version if self.in_res else self.md5)


class Catalogue:
    """The game's resources of one edition, and every file the resource host holds."""

    def __init__(self, roots, edition):
        variants = {}   # name -> {edition: bytes}
        for root in roots:
            for directory, subdirectories, files in os.walk(root):
                subdirectories[:] = sorted(d for d in subdirectories if not d.startswith("."))
                for file_name in sorted(files):
                    if file_name.startswith(".") or file_name.endswith("~"):
                        continue
                    path = os.path.join(directory, file_name)
                    relative = os.path.relpath(path, root).replace(os.sep, "/")
                    number = 1
                    if relative.startswith(EDITIONS_DIR):
                        number_text, _, relative = relative[len(EDITIONS_DIR):].partition("/")
                        if not number_text.isdigit() or not relative:
                            continue
                        number = int(number_text)
                    if os.path.getsize(path) > MAX_RESOURCE_BYTES:
                        continue
                    with open(path, "rb") as file:
                        variants.setdefault(relative, {})[number] = file.read()
        self.editions = sorted({1} | {n for versions in variants.values() for n in versions})
        self.edition = edition if edition in self.editions else 1
        self.resources = {}
        self.held = {}
        for name, versions in sorted(variants.items()):
            if 1 not in versions:
                continue   # a file of a later edition only has no place in the first
            for number, content in sorted(versions.items()):
                resource = Resource(name, content, str(number))
                if not resource.in_res:
                    self.held[resource.host_path()] = resource
            current = max(n for n in versions if n <= self.edition)
            resource = Resource(name, versions[current], str(current))
            self.resources[name] = resource
            self.held[resource.host_path()] = resource
        self.file_version_xml = self._manifest("filelist", "file", False)
        self.res_xml = self._manifest("reslist", "res", True)

    def _manifest(self, root, tag, res):
        lines = ['<?xml version="1.0" encoding="utf-8"?>', '<%s edition="%d">' % (root, self.edition)]
        for resource in self.resources.values():
            if resource.in_res != res:
                continue
            attributes = [("name", resource.name)] + ([] if res else [("md5", resource.md5)])
            attributes.append(("version", resource.version))
            lines.append("  <%s %s/>" % (tag, " ".join('%s="%s"' % (key, html.escape(value))
                                                      for key, value in attributes)))
        lines.append("</%s>" % root)
        return ("\n".join(lines) + "\n").encode("utf-8")


def notice_color(rgb):
    """The notice service's colour text for the colour `rgb` ("#rrggbb", as a page writes it). The
    client reads the text as one number with red in the low byte (0x00BBGGRR), so the bytes go
    in the other order: "#78c2f6", a light blue, is sent as "f6c278"."""
    red, green, blue = (int(rgb[i:i + 2], 16) for i in (1, 3, 5))
    return "%06x" % (red | green << 8 | blue << 16)


def read_edition(path):
    """The edition that the file at `path` holds; 1 without one."""
    try:
        with open(path) as file:
            text = file.read(16).strip()
    except (OSError, TypeError, UnicodeDecodeError):
        return 1
    return int(text) if text.isdigit() else 1


def write_edition(path, edition):
    temporary = path + ".tmp"
    try:
        with open(temporary, "w") as file:
            file.write("%d\n" % edition)
        os.replace(temporary, path)
    except OSError:
        pass   # the edition is then simply not remembered


def render(template_name, values):
    """The page template with each {{key}} replaced by its value, HTML-escaped."""
    with open(os.path.join(PAGES_DIR, template_name), encoding="utf-8") as file:
        text = file.read()

    def value(match):
        return html.escape(str(values.get(match.group(1), "")), quote=True)
    return re.sub(r"\{\{(\w+)\}\}", value, text).encode("utf-8")


class DemoOperator:
    def __init__(self, api, roots, edition, urls_config_path, edition_file=None, auto_drive_account=None):
        self._api = api
        self._roots = roots
        self._urls_config_path = urls_config_path
        self._edition_file = edition_file
        self._auto_account = auto_drive_account or None
        self._auto_steps = set()   # the auto-drive steps allowed so far
        if edition is None:
            edition = read_edition(edition_file)
        self._lock = threading.Lock()
        self._catalogue = Catalogue(roots, edition)
        self.port = 0

    # -- the catalogue ------------------------------------------------------------------------

    def catalogue(self, refresh=False):
        """The current catalogue; with refresh, read again from the files (edits show up)."""
        with self._lock:
            if refresh:
                self._catalogue = Catalogue(self._roots, self._catalogue.edition)
            return self._catalogue

    def publish(self, edition):
        with self._lock:
            self._catalogue = Catalogue(self._roots, edition)
            if self._edition_file:
                write_edition(self._edition_file, self._catalogue.edition)
            return self._catalogue

    # -- start-up -----------------------------------------------------------------------------

    def base_url(self):
        return "http://127.0.0.1:%d" % self.port

    def urls(self):
        base = self.base_url()
        return [("loginurl", base + "/mclient.html"),
                ("kxmainurl", base + "/kxmain.php"),
                ("gameviewurl", base + "/"),
                ("suggesturl", base + "/auth/mclient/mc_feedback.php"),
                ("mainpage", base + "/game.html?from=client"),
                ("resourceurl", base + RESOURCE_PREFIX),
                ("logstat", base + "/mc_log"),
                ("loguninstallreson", base + "/mc_rea"),
                ("flashtip", base + "/mc_msg"),
                ("version", base + "/mc_version"),
                ("accountinfourl", base + "/index.php?r=site/MenuInfo"),
                ("modifypwdurl", base + "/index.php?r=site/MenuAcctSafe"),
                ("newsurl", base + "/news.php"),
                ("forumurl", base + "/forum.php"),
                ("kefuurl", base + "/kefu.php"),
                ("gameforumurl", base + "/forum.php")]

    def listening(self, sim, port):
        """Called once the port is bound, before the port file is written."""
        self.port = port
        base = self.base_url()
        now = int(time.time())
        notices = [
            {"mid": 1, "msg": "欢迎来到 Talvane 演示服：任意账号都能登录，筹码不花真钱。",
             "murl": base + "/", "color": notice_color("#78c2f6"), "ctime": now},
            {"mid": 2, "msg": "二十一点：庄家点数到 17 停牌，黑杰克一赔一点五。",
             "murl": "", "color": "", "ctime": now},
            {"mid": 3, "msg": "大厅里可以发布新版牌背：下次启动时，客户端只下载这一个文件。",
             "murl": base + "/", "color": notice_color("#5aa5d9"), "ctime": now},
        ]
        body = json.dumps(notices, ensure_ascii=False).encode("utf-8")
        sim.notices.set_reply(self._api.Response(200, body, self._api.JSON))
        if self._urls_config_path:
            urls_config.write_urls(self._urls_config_path, self.urls(), urls_config.DEMO_MARKER)

    # -- endpoints ----------------------------------------------------------------------------

    def page(self, request):
        path = request.path
        for host in OUTSIDE_HOSTS:
            prefix = "/" + host
            if path == prefix or path.startswith(prefix + "/"):
                path = path[len(prefix):] or "/"
                break
        if path not in PAGES:
            return self._api.not_found()
        params = request.query_params()
        template = PAGES[path]
        if template is None:
            template = ACCOUNT_SERVICE_PAGES.get(params.get("r", ""))
            if template is None:
                return self._api.not_found()
        if request.method not in ("GET", "HEAD", "POST") or (request.method == "POST" and path != FEEDBACK_PATH):
            return self._api.html_page(405, "Method Not Allowed")
        values = {"edition": self.catalogue().edition, "payment_host": PAYMENT_HOST_NAME,
                  "outside_hosts": " ".join(OUTSIDE_HOSTS)}
        if path == "/kxmain.php":
            account, verified = self._api.signed_account(request.query)
            values["state"] = "verified" if verified else "unverified"
            # Only a signed address names the account the page greets.
            values["account"] = account.decode("gbk", errors="replace") if verified else ""
        elif path == "/game.html":
            index = self.catalogue().resources.get("game/index.html")
            values["game_page"] = index.cache_path() if index else ""
        elif path == FEEDBACK_PATH:
            values["state"] = "sent" if request.method == "POST" else "form"
        body = render(template, values)
        if self._auto_account and template in AUTO_DRIVE_PAGES:
            # After the page's own scripts, so that the drive finds the page's buttons and handlers.
            end = body.rfind(b"</body>")
            body = body[:end] + AUTO_DRIVE_SCRIPT + body[end:] if end >= 0 else body + AUTO_DRIVE_SCRIPT
        return self._api.Response(200, body, self._api.HTML, list(NO_STORE))

    def demo(self, request):
        name = request.path[len("/demo/"):]
        if name == "edition":
            return self._edition(request)
        if name in ("auto", "auto.js"):
            # Without the option these paths do not exist, whatever the method.
            return self._auto_drive(request, name) if self._auto_account else self._api.not_found()
        if request.method not in ("GET", "HEAD"):
            return self._api.html_page(405, "Method Not Allowed")
        if name in STATIC_FILES:
            with open(os.path.join(PAGES_DIR, name), "rb") as file:
                return self._api.Response(200, file.read(), STATIC_FILES[name], list(NO_STORE))
        if name.startswith("res/"):
            resource = self.catalogue().resources.get(urllib.parse.unquote(name[len("res/"):]))
            if resource is None:
                return self._api.not_found()
            return self._resource_reply(resource.name, resource.content)
        return self._api.not_found()

    def _edition(self, request):
        if request.method == "POST":
            catalogue = self.catalogue()
            wanted = request.query_params().get("n", "")
            if wanted:
                if not wanted.isdigit() or int(wanted) not in catalogue.editions:
                    return self._api.json_reply({"error": "no such edition: %s" % wanted}, 400)
                number = int(wanted)
            else:
                position = catalogue.editions.index(catalogue.edition)
                number = catalogue.editions[(position + 1) % len(catalogue.editions)]
            catalogue = self.publish(number)
        elif request.method in ("GET", "HEAD"):
            catalogue = self.catalogue()
        else:
            return self._api.html_page(405, "Method Not Allowed")
        return self._api.json_reply({"edition": catalogue.edition, "editions": catalogue.editions})

    def _auto_drive(self, request, name):
        if name == "auto.js":
            if request.method not in ("GET", "HEAD"):
                return self._api.html_page(405, "Method Not Allowed")
            with open(os.path.join(PAGES_DIR, "auto.js"), "rb") as file:
                return self._api.Response(200, file.read(), STATIC_FILES["common.js"], list(NO_STORE))
        if request.method == "POST":
            step = request.query_params().get("step", "")
            if step not in AUTO_DRIVE_STEPS:
                return self._api.json_reply({"error": "no such step: %s" % step}, 400)
            with self._lock:
                self._auto_steps.add(step)
        elif request.method not in ("GET", "HEAD"):
            return self._api.html_page(405, "Method Not Allowed")
        with self._lock:
            state = {"account": self._auto_account}
            state.update((step, step in self._auto_steps) for step in AUTO_DRIVE_STEPS)
        return self._api.Response(200, json.dumps(state, ensure_ascii=False).encode("utf-8"), self._api.JSON,
                                  list(NO_STORE))

    def resources(self, request):
        if request.method not in ("GET", "HEAD"):
            return self._api.html_page(405, "Method Not Allowed")
        path = urllib.parse.unquote(request.path[len(RESOURCE_PREFIX):])
        if path == FILE_VERSION_PATH:
            return self._resource_reply(path, self.catalogue(refresh=True).file_version_xml)
        if path == RES_PATH:
            return self._resource_reply(path, self.catalogue().res_xml)
        resource = self.catalogue().held.get(path)
        if resource is None:
            return self._api.not_found()
        return self._resource_reply(path, resource.content)

    def _resource_reply(self, path, content):
        content_type = CONTENT_TYPES.get(os.path.splitext(path)[1].lower(), "application/octet-stream")
        return self._api.Response(200, content, content_type, list(NO_STORE))



class _Route:
    """An endpoint that hands its requests to one method of the operator."""

    def __init__(self, method):
        self._method = method

    def handle(self, request):
        return self._method(request)


def install(sim, args, api):
    """Registers the demo operator's endpoints in the simulator `sim`; `api` is the simulator's
    module (Response, html_page, not_found, json_reply, signed_account, JSON, HTML)."""
    operator = DemoOperator(api, [RES_DIR, os.path.abspath(args.demo)], args.demo_edition, args.urls_config,
                            args.demo_edition_file, getattr(args, "demo_auto_drive", None))
    pages = _Route(operator.page)
    for path in PAGES:
        sim.register(path, pages)
    for host in OUTSIDE_HOSTS:
        sim.register("/" + host, pages)
        sim.register("/" + host + "/", pages)
    sim.register("/demo/", _Route(operator.demo))
    sim.register(RESOURCE_PREFIX, _Route(operator.resources))
    return operator
