"""Web pages for the embedded browser's tests, served by TestPages under /pages/.

The pages are files in pages/ beside this module, read once at import:
    login.html     the operator's login page, whole (LOGIN_PAGE)
    head.html      the head every other page starts with (PAGE_HEAD); {{title}} is its title
    NAME.html      what follows the head in page NAME; {{key}} marks where a value goes
    bridge/RUN.js  the window.external scenario RUN of bridge.html (BRIDGE_SCENARIOS)
A value goes in as it is: the page's method has escaped it for where its marker stands. Each
file ends with one newline that is no part of the page.

Bridge scenarios: each runs as bridge.html loads and ends by setting the title to "bridge:" and the
JSON of what the page saw.
    roundtrip  a write, the read of it, an integer and a boolean result, and the two methods
               without one
    types      arguments of every wrong kind; each call must go through
    close      the page asks to close the pop-up that shows it
    signin     the sign-in call, then what the page reads back of the stored value
    frame      a call from the page and one from a frame inside it (which runs "child")
    forged     a request made by hand that claims another page's address
    oversized  a call larger than the client takes: it must not break the page

The login page is what the client's login window shows (364 × 300): account and password on the
card table's felt, whose glow continues the login panel's from the page's top edge. Signing in
calls window.external.OnUserLoginSuccess with the account; any account that is not blank signs
in, whatever the password (the simulator keeps no accounts). The links go where an operator's
would: the registration and password pages open in a new window, the security-token login is the
login service's own page.
"""

import json
import os
import re

from simcore import HTML, Endpoint, Response, html_page, not_found

PAGES_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages")
BRIDGE_DIR = os.path.join(PAGES_DIR, "bridge")


def read_page(path):
    with open(os.path.join(PAGES_DIR, path), encoding="utf-8") as file:
        text = file.read()
    return text[:-1] if text.endswith("\n") else text


def fill(template, **values):
    """The template with each {{key}} replaced by its value, in one pass: a value that holds a
    marker keeps it."""
    return re.sub(r"\{\{(\w+)\}\}", lambda match: values[match.group(1)], template)


LOGIN_PAGE = read_page("login.html")
PAGE_HEAD = read_page("head.html")
BRIDGE_SCENARIOS = {os.path.splitext(name)[0]: read_page(os.path.join("bridge", name))
                    for name in sorted(os.listdir(BRIDGE_DIR)) if name.endswith(".js")}
PAGE_BODIES = {name: read_page(name + ".html")
               for name in ("blank", "color", "tall", "title", "bridge", "dialogs", "links", "hall", "game",
                            "navigate")}


def compose(name, title, **values):
    """Page `name`: the head with `title`, then the page's own part with `values` in place."""
    return fill(PAGE_HEAD, title=title) + fill(PAGE_BODIES[name], **values)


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
        return compose("blank", self._escape(params.get("title", "blank")))

    def _color(self, params):
        color = params.get("c", "ffffff")
        if len(color) != 6 or any(c not in "0123456789abcdefABCDEF" for c in color):
            return None
        return compose("color", "color", color=color)

    def _tall(self, params):
        return compose("tall", "tall")

    def _title(self, params):
        return compose("title", "first")

    def _bridge(self, params):
        scenario = BRIDGE_SCENARIOS.get(params.get("run", ""))
        if scenario is None:
            return None
        return compose("bridge", "bridge", scenario=scenario)

    def _dialogs(self, params):
        return compose("dialogs", "dialogs", text=self._script_text(params.get("text", "")))

    def _links(self, params):
        clicks = [name for name in params.get("click", "").split(",") if name]
        return compose("links", "links", clicks=self._script_text(clicks))

    def _hall(self, params):
        return compose("hall", "hall", game=self._escape(self._script_text(params.get("game", ""))))

    def _login(self, params):
        return LOGIN_PAGE

    def _game(self, params):
        return compose("game", "game", file=self._script_text(params.get("file", "probe.js")))

    def _navigate(self, params):
        return compose("navigate", "navigate", to=self._script_text(params.get("to", "")))
