#!/usr/bin/env python3
"""The desktop matrix: the client's road on several desktops, with a picture of every step.

    python3 scripts/desktop_matrix.py [--desktops a,b,c,d,e] [--ci] [--out DIR]

(scripts/desktop-matrix.sh runs this.) Each desktop is started on its own, the client is started
on it against the demo operator through scripts/run-client.sh, and the road is taken:

  1 start     the login window shows and its page has loaded
  2 focus     without a click, the account and the password are typed and Enter is pressed: the
              login page's account field must hold the keyboard focus for that to sign in
  3 launcher  the launcher with the hall page, ready; the account menu opened from the name
              button in the top bar, then closed with Escape
  4 game      "进入游戏" pressed once the hall has enabled it: the game window
  5 exit      while the game runs, "切换账号" from the account menu: the confirmation, centred
              on the launcher; declined, the game window has the keyboard again; then the game
              window's close and the launcher's close end the client
  6 uninstall the uninstaller's window, from a copy of the program, closed unconfirmed

Desktops: a Xvfb alone, b Xvfb with openbox, c Xvfb with xcompmgr -c, d weston's headless
back-end under Wayland (no seat: no input at all; the demo operator takes the login and the
game's start there, see tools/opsim/demo/README.md), e Xvfb with GDK_SCALE=2. --ci is a,b,d,e.

Every check prints one line: PASS, FAIL or SKIP (the desktop cannot show it), the desktop, the
step and what was checked, with what was seen. The exit status is 1 when any check failed.
Pictures go to OUT/<desktop>/<nn>-<step>.png, the client's and the operator's output to
OUT/<desktop>/logs/, and OUT/README.txt and OUT/index.html list both with every result.

The client comes from $TLV_BUILD_DIR (default build/): bin/ and demo-operator/. Each desktop gets
a program directory, a runtime directory and user folders of its own, so no account or cache is
carried from one desktop to the next.
"""

import argparse
import html
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

ACCOUNT = "player7"
PASSWORD = "secret7"

# The client's windows as the desktop sees them.
LOGIN_TITLE = "Talvane微端登录"
LAUNCHER_TITLE = "Talvane微端"
GAME_TITLE = "Talvane游戏"
MENU_TITLE = "GTUI SkinMenu"
HOST_TITLE = "Tlvc - HostWnd"
CLIENT_CLASSES = {"bf.tlvc", "Tlvc"}
UNINSTALLER_CLASSES = {"TLVUninstall"}

# The client's geometry in its own (unscaled) pixels, as its layout rules place things.
LOGIN_SHELL_SIZE = (371, 520)
LOGIN_PANEL_AT = (3, 43)                 # the panel on the shell
LOGIN_PANEL_SIZE = (364, 471)
# The login page on the shell: the panel's browser, 300 high, its bottom 20 above the panel's.
LOGIN_PAGE_RECT = (3, 43 + 471 - 20 - 300, 364, 300)
LAUNCHER_SIZE = (1024, 713)
LAUNCHER_MIN_HEIGHT = 760                # a desktop may make the launcher this tall at most
TOP_BAR_AT = (1, 1)                      # the top bar on the launcher
TOP_BAR_HEIGHT = 71
NAME_BUTTON_AT = (20, 33)                # the account name button on the top bar
BAR_CLOSE_RIGHT, BAR_BUTTONS_TOP = 20, 8
HALL_RECT_MARGINS = (1, TOP_BAR_AT[1] + TOP_BAR_HEIGHT, 1, 30)  # the hall below the bar: left, top, right, bottom
GAME_CLOSE_RIGHT, GAME_BUTTONS_TOP = 21, 10
CONFIRM_SIZE = (322, 209)
CONFIRM_OK_AT = (30, 12)                 # from the dialog's left and bottom edges (cancel: right)
SWITCH_ITEM_MIDDLE = 2 + 2 * 22 + 11     # the account menu's third entry, from the menu's top
# The demo login page's fields (tools/opsim/demo/pages/login.html), in page pixels.
ACCOUNT_FIELD = (182, 38)
PASSWORD_FIELD = (182, 90)

# GTK's own complaints: a line of these means the client asked GTK, GDK or GLib for something
# they refuse.
CRITICAL_LINE = re.compile(r"\b(Gtk|Gdk|GLib|GLib-GObject)-(CRITICAL|WARNING) \*\*")
# On a desktop without any input device, the web engine's page process (a program of its own,
# which the client cannot reach) asserts once on the missing seat as its toolkit starts. Only this
# line of only that program, and only there, is reported instead of failing the check.
NO_SEAT_ENGINE_LINE = "(WebKitWebProcess) Gdk-CRITICAL **: gdk_seat_get_keyboard: assertion 'GDK_IS_SEAT (seat)' failed"

# One pixel of the demo pages' gold buttons (a gradient from #f8cf8c over #d9a55a to #a8742c);
# a disabled button is grey, so a gold button is an enabled one.
GOLD_PIXEL = rb"[\xa0-\xff][\x60-\xe8][\x18-\xb0]"

CENTRE_TOLERANCE = 3      # pixels, on the screen
BESIDE_TOLERANCE = 6      # pixels, for a menu against its button, unscaled
DESKTOP_BUDGET = 170      # seconds for one desktop's whole road


class Desktop:
    def __init__(self, key, label, what, width, height, wm=None, wayland=False, scale=1):
        self.key = key
        self.label = label
        self.what = what
        self.width = width
        self.height = height
        self.wm = wm              # the window manager or compositor's command line, on X11
        self.wayland = wayland
        self.scale = scale

    @property
    def has_window_manager(self):
        return bool(self.wm) and self.wm[0] == "openbox"


DESKTOPS = [
    Desktop("a", "a-xvfb", "Xvfb alone, 1366x768x24", 1366, 768),
    Desktop("b", "b-openbox", "Xvfb with openbox, 1366x768x24", 1366, 768, wm=["openbox", "--sm-disable"]),
    Desktop("c", "c-xcompmgr", "Xvfb with a compositing manager (xcompmgr -c), 1366x768x24", 1366, 768,
            wm=["xcompmgr", "-c"]),
    Desktop("d", "d-weston", "weston's headless back-end, Wayland (GDK_BACKEND=wayland), 1366x768", 1366, 768,
            wayland=True),
    Desktop("e", "e-scale2", "Xvfb 2732x1536x24 with GDK_SCALE=2", 2732, 1536, scale=2),
]
CI_DESKTOPS = "a,b,d,e"
# weston's desktop shell draws a panel with a clock across the top of the screen.
WESTON_PANEL_HEIGHT = 32


# ---- small tools ----------------------------------------------------------------------------

def wait_for(condition, timeout, interval=0.25):
    """The first true value of condition() within timeout seconds, else None."""
    end = time.monotonic() + max(0.0, timeout)
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= end:
            return None
        time.sleep(interval)


def run(command, env=None, timeout=20, cwd=None):
    return subprocess.run(command, env=env, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=timeout, check=False)


def stop_group(process, grace=5):
    """Ends a process that was started in a session of its own, with everything it started."""
    if process is None or process.poll() is not None:
        return
    for number in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(process.pid, number)
        except ProcessLookupError:
            return
        try:
            process.wait(grace)
            return
        except subprocess.TimeoutExpired:
            continue


def skin_sizes(skin_dir):
    """{(imageset, image): (width, height)} of the skin's button pictures."""
    sizes = {}
    try:
        with open(os.path.join(skin_dir, "buttons.xml"), encoding="utf-8") as file:
            text = file.read()
    except OSError:
        return sizes
    for block in re.finditer(r'<Imageset Name="([^"]+)"(.*?)</Imageset>', text, re.S):
        for image in re.finditer(r'<Image Name="([^"]+)"[^>]*Width="(\d+)" Height="(\d+)"', block.group(2)):
            sizes[(block.group(1), image.group(1))] = (int(image.group(2)), int(image.group(3)))
    return sizes


class Rect:
    def __init__(self, x, y, w, h):
        self.x, self.y, self.w, self.h = x, y, w, h

    @property
    def right(self):
        return self.x + self.w

    @property
    def bottom(self):
        return self.y + self.h

    def centre(self):
        return (self.x + self.w // 2, self.y + self.h // 2)

    def contains(self, other, slack=0):
        return (other.x >= self.x - slack and other.y >= self.y - slack and other.right <= self.right + slack
                and other.bottom <= self.bottom + slack)

    def __str__(self):
        return "%dx%d+%d+%d" % (self.w, self.h, self.x, self.y)


class Image:
    """A picture of the screen as 8-bit RGB rows."""

    @classmethod
    def uniform(cls, width, height, rgb):
        image = cls.__new__(cls)
        image.width, image.height, image.data = width, height, bytes(rgb) * (width * height)
        return image

    def pixel(self, x, y):
        start = (y * self.width + x) * 3
        return self.data[start:start + 3]

    def __init__(self, path):
        with open(path, "rb") as file:
            head = file.read(24)
        if head[:8] != b"\x89PNG\r\n\x1a\n":
            raise ValueError("%s is no PNG file" % path)
        self.width, self.height = struct.unpack(">II", head[16:24])
        result = run(["convert", path, "-depth", "8", "rgb:-"], timeout=60)
        if result.returncode != 0 or len(result.stdout) != self.width * self.height * 3:
            raise ValueError("cannot read %s: %s" % (path, result.stderr.decode(errors="replace").strip()))
        self.data = result.stdout

    def row(self, y, x0=0, x1=None):
        x1 = self.width if x1 is None else x1
        start = (y * self.width + x0) * 3
        return self.data[start:start + (x1 - x0) * 3]

    def gold_boxes(self, area, scale):
        """The enabled gold buttons inside `area`: boxes at least 80 x 30 (scaled) of gold rows."""
        x0, y0 = max(0, area.x), max(0, area.y)
        x1, y1 = min(self.width, area.right), min(self.height, area.bottom)
        if x1 <= x0 or y1 <= y0:
            return []
        run_pattern = re.compile(b"(?:" + GOLD_PIXEL + b"){%d,}" % (60 * scale))
        boxes = []   # [left, top, right, bottom]
        for y in range(y0, y1):
            line = self.row(y, x0, x1)
            position = 0
            while True:
                match = run_pattern.search(line, position)
                if not match:
                    break
                start = match.start()
                if start % 3:
                    position = start + 3 - start % 3   # a match that starts inside a pixel
                    continue
                end = match.end() - (match.end() - start) % 3
                left, right = x0 + start // 3, x0 + end // 3
                for box in boxes:
                    # The button's text breaks its rows; rows close below and overlapping belong to it.
                    if y - box[3] <= 24 * scale and left < box[2] and right > box[0]:
                        box[0], box[2], box[3] = min(box[0], left), max(box[2], right), y + 1
                        break
                else:
                    boxes.append([left, y, right, y + 1])
                position = match.end()
        return [Rect(b[0], b[1], b[2] - b[0], b[3] - b[1]) for b in boxes
                if b[2] - b[0] >= 80 * scale and b[3] - b[1] >= 30 * scale]

    def changed_pieces(self, before, ignore_top=0, cell=8):
        """The separate pieces in which this picture differs from `before`: boxes of connected
        changed cells (cell x cell pixels), leaving out specks of fewer than four cells."""
        if (self.width, self.height) != (before.width, before.height):
            return [Rect(0, 0, self.width, self.height)]
        columns = (self.width + cell - 1) // cell
        rows = (self.height + cell - 1) // cell
        changed = set()
        for y in range(ignore_top, self.height):
            a, b = self.row(y), before.row(y)
            if a == b:
                continue
            for column in range(columns):
                start, end = column * cell * 3, min(self.width, (column + 1) * cell) * 3
                if a[start:end] != b[start:end]:
                    changed.add((column, y // cell))
        pieces = []
        while changed:
            stack = [changed.pop()]
            cells = []
            while stack:
                column, row = stack.pop()
                cells.append((column, row))
                for dc in (-1, 0, 1):
                    for dr in (-1, 0, 1):
                        neighbour = (column + dc, row + dr)
                        if neighbour in changed:
                            changed.remove(neighbour)
                            stack.append(neighbour)
            if len(cells) < 4:
                continue
            left = min(c for c, _ in cells) * cell
            top = min(r for _, r in cells) * cell
            right = min(self.width, (max(c for c, _ in cells) + 1) * cell)
            bottom = min(self.height, (max(r for _, r in cells) + 1) * cell)
            pieces.append(Rect(left, top, right - left, bottom - top))
        return sorted(pieces, key=lambda r: -r.w * r.h)

    def is_blank(self):
        return self.data.count(0) == len(self.data)


class Window:
    def __init__(self, wid, title, classes, rect, viewable, override):
        self.id = wid
        self.title = title
        self.classes = classes
        self.rect = rect
        self.viewable = viewable
        self.override = override

    @property
    def client(self):
        return bool(CLIENT_CLASSES & set(self.classes))

    def __str__(self):
        return '"%s" %s' % (self.title, self.rect)


class Results:
    def __init__(self):
        self.entries = []   # (desktop label, step, status, what, detail)

    def add(self, desktop, step, status, what, detail=""):
        self.entries.append((desktop.label, step, status, what, detail))
        line = "%-4s  %-10s  %-12s  %s" % (status, desktop.label, step, what)
        if detail:
            line += ": " + detail
        print(line, flush=True)

    def failed(self):
        return sum(1 for entry in self.entries if entry[2] == "FAIL")


# ---- one desktop -------------------------------------------------------------------------------

class RoadStopped(Exception):
    """The road cannot go on on this desktop; what was seen is in the message."""


class Session:
    """One desktop with the client on it."""

    def __init__(self, desktop, build_dir, out_dir, results):
        self.desktop = desktop
        self.build_dir = build_dir
        self.out = out_dir
        self.logs = os.path.join(out_dir, "logs")
        self.results = results
        self.scale = desktop.scale
        self.work = tempfile.mkdtemp(prefix="tlv-matrix-%s-" % desktop.key)
        self.runtime = os.path.join(self.work, "run")
        self.processes = []     # the desktop's own: X server, window manager, compositor
        self.files = []         # the logs they write
        self.client = None
        self.display = None     # ":N" on X11
        self.socket = None      # the Wayland socket's name
        self.baseline = None    # the empty desktop's picture
        self.port = None
        self.step = "start"
        self.step_marks = []    # (step, offset in the client's standard error)
        self.pictures = []      # (file name, step)
        self.deadline = time.monotonic() + DESKTOP_BUDGET
        self.skins = skin_sizes(os.path.join(build_dir, "bin", "skin", "default"))
        os.makedirs(self.logs, exist_ok=True)
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)

    # -- results ----------------------------------------------------------------------------

    def check(self, what, ok, detail=""):
        self.results.add(self.desktop, self.step, "PASS" if ok else "FAIL", what, detail)
        return ok

    def skip(self, what, why):
        self.results.add(self.desktop, self.step, "SKIP", what, why)

    def enter_step(self, step):
        self.step = step
        self.step_marks.append((step, self.stderr_size()))
        if self.client_ended():
            raise RoadStopped(self.describe())

    def remaining(self, wanted):
        return max(0.0, min(wanted, self.deadline - time.monotonic()))

    # -- the desktop ------------------------------------------------------------------------

    def base_env(self):
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "GDK_BACKEND", "GDK_SCALE", "GDK_DPI_SCALE", "XAUTHORITY",
                     "DBUS_SESSION_BUS_ADDRESS", "XDG_SESSION_TYPE", "TLV_DEMO_AUTO_DRIVE", "G_DEBUG"):
            env.pop(name, None)
        env["XDG_RUNTIME_DIR"] = self.runtime
        if not env.get("LANG") and not env.get("LC_ALL"):
            env["LANG"] = "C.UTF-8"
        return env

    def tool_env(self):
        env = self.base_env()
        if self.display:
            env["DISPLAY"] = self.display
        if self.socket:
            env["WAYLAND_DISPLAY"] = self.socket
        env["LC_ALL"] = "C.UTF-8"   # window titles come back as UTF-8
        return env

    def start_desktop(self):
        if self.desktop.wayland:
            self.start_weston()
        else:
            self.start_x()
        self.baseline = self.wait_for_desktop()
        if self.desktop.wayland:
            # The picture the others are compared with, for whoever doubts a comparison.
            grabbed = os.path.join(self.work, "grab")
            shutil.copyfile(os.path.join(grabbed, os.listdir(grabbed)[0]), os.path.join(self.out, "00-desktop.png"))
            self.pictures.append(("00-desktop.png", "start"))

    def log(self, name):
        file = open(os.path.join(self.logs, name), "wb")
        self.files.append(file)
        return file

    def start_x(self):
        read_end, write_end = os.pipe()
        log = self.log("xvfb.log")
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             "%dx%dx24" % (self.desktop.width, self.desktop.height), "-nolisten", "tcp"],
            pass_fds=[write_end], stdout=log, stderr=log, start_new_session=True)
        os.close(write_end)
        self.processes.append(server)
        number = b""
        end = time.monotonic() + 15
        while not number.endswith(b"\n") and time.monotonic() < end:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip().isdigit():
            raise RoadStopped("Xvfb did not start (logs/xvfb.log)")
        self.display = ":" + number.strip().decode()
        if self.desktop.wm:
            log = self.log("%s.log" % self.desktop.wm[0])
            self.processes.append(subprocess.Popen(self.desktop.wm, env=self.tool_env(), stdout=log, stderr=log,
                                                   start_new_session=True))
            if self.desktop.has_window_manager:
                ready = wait_for(lambda: b"window id" in run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                            env=self.tool_env()).stdout, 15)
                if not ready:
                    raise RoadStopped("%s did not start (logs/)" % self.desktop.wm[0])
            else:
                time.sleep(1.0)   # the compositor takes the screen over; it tells nobody when done
            if self.processes[-1].poll() is not None:
                raise RoadStopped("%s ended at once (logs/)" % self.desktop.wm[0])

    def start_weston(self):
        self.socket = "tlv-matrix-%d" % os.getpid()
        log = self.log("weston.log")
        env = self.base_env()
        self.processes.append(subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--use-pixman", "--socket=" + self.socket,
             "--width=%d" % self.desktop.width, "--height=%d" % self.desktop.height, "--debug", "--idle-time=0"],
            env=env, stdout=log, stderr=log, start_new_session=True))
        if not wait_for(lambda: os.path.exists(os.path.join(self.runtime, self.socket)), 15):
            raise RoadStopped("weston did not start (logs/weston.log)")

    def wait_for_desktop(self):
        """The empty desktop's picture, once the desktop has drawn it (weston fades it in)."""
        previous = []

        def drawn():
            picture = self.grab()
            if picture is None or (self.desktop.wayland and picture.is_blank()):
                return None
            below_panel = picture.data[WESTON_PANEL_HEIGHT * self.scale * picture.width * 3:]
            steady = len(previous) >= 2 and previous[-1] == previous[-2] == below_panel
            previous.append(below_panel)
            return picture if steady or not self.desktop.wayland else None
        if self.desktop.wayland:
            time.sleep(2.0)
        picture = wait_for(drawn, 20, 0.5)
        if picture is None:
            raise RoadStopped("no picture of the empty desktop")
        return picture

    def stop(self):
        stop_group(self.client)
        for process in reversed(self.processes):
            stop_group(process)
        for file in self.files:
            file.close()
        shutil.rmtree(self.work, ignore_errors=True)

    # -- pictures ---------------------------------------------------------------------------

    def grab(self, path=None):
        """A picture of the whole screen, kept at `path` when given."""
        temporary = os.path.join(self.work, "grab")
        shutil.rmtree(temporary, ignore_errors=True)
        os.makedirs(temporary)
        env = self.tool_env()
        if self.desktop.wayland:
            result = run(["weston-screenshooter"], env=env, cwd=temporary)
            made = [name for name in os.listdir(temporary) if name.endswith(".png")]
            if result.returncode != 0 or not made:
                return None
            file = os.path.join(temporary, made[0])
        else:
            file = os.path.join(temporary, "screen.png")
            if run(["import", "-window", "root", file], env=env, timeout=60).returncode != 0:
                return None
        try:
            picture = Image(file)
        except (OSError, ValueError):
            return None
        if path:
            shutil.copyfile(file, path)
        return picture

    def picture(self, number, name):
        """The picture of a step for people to look at: OUT/<desktop>/<nn>-<name>.png."""
        file_name = "%02d-%s.png" % (number, name)
        picture = self.grab(os.path.join(self.out, file_name))
        if picture is not None:
            self.pictures.append((file_name, self.step))
        return picture

    def pieces(self, picture):
        """The pieces in which `picture` differs from the empty desktop."""
        if self.desktop.wayland:
            return picture.changed_pieces(self.baseline, ignore_top=WESTON_PANEL_HEIGHT * self.scale)
        # An X desktop here is one colour, but a compositor paints it only once something shows:
        # the colour at the screen's corner, where no centred window reaches, is the desktop's.
        empty = Image.uniform(picture.width, picture.height, picture.pixel(0, 0))
        return picture.changed_pieces(empty)

    # -- X11 windows and input ----------------------------------------------------------------

    def windows(self, classes=CLIENT_CLASSES):
        """Every window of the client (or of the program of `classes`), and any window titled like
        the client's hidden host."""
        env = self.tool_env()
        tree = run(["xwininfo", "-root", "-tree", "-int"], env=env).stdout.decode("utf-8", errors="replace")
        line_pattern = re.compile(r'^\s+(\d+) (?:"(.*)"|\(has no name\)): \((.*?)\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+'
                                  r'\s+\+(-?\d+)\+(-?\d+)\s*$')
        found = []
        classes_wanted = classes
        for line in tree.splitlines():
            match = line_pattern.match(line)
            if not match:
                continue
            title = match.group(2) or ""
            classes = re.findall(r'"([^"]*)"', match.group(3))
            if not (classes_wanted & set(classes)) and title != HOST_TITLE:
                continue
            info = run(["xwininfo", "-int", "-id", match.group(1)], env=env).stdout.decode("utf-8", errors="replace")
            found.append(Window(int(match.group(1)), title, classes,
                                Rect(int(match.group(6)), int(match.group(7)), int(match.group(4)),
                                     int(match.group(5))),
                                "Map State: IsViewable" in info, "Override Redirect State: yes" in info))
        return found

    def shown(self, title=None):
        """The client's managed windows on show (not the unmanaged menus), optionally by title."""
        return [w for w in self.windows()
                if w.viewable and not w.override and w.client and (title is None or w.title == title)]

    def focused_title(self):
        """The title of the top-level window holding the keyboard focus ("" for none)."""
        result = run(["xdotool", "getwindowfocus", "getwindowname"], env=self.tool_env())
        return result.stdout.decode("utf-8", "replace").strip() if result.returncode == 0 else ""

    def describe(self):
        """What the client shows, for a message: its windows on show, or how it ended."""
        if self.client_ended():
            status = self.client.returncode
            if status in (128 + signal.SIGTERM, 128 + signal.SIGKILL, -signal.SIGTERM, -signal.SIGKILL):
                # The road sends no signal while it runs; the client ends by one only from outside.
                return "the client was ended from outside the road by a signal (status %s)" % status
            return "the client has ended with status %s" % status
        shown = self.shown()
        return "the client's windows on show: " + ("; ".join(str(w) for w in shown) or "none")

    def one_shown(self, title):
        windows = self.shown(title)
        return windows[0] if len(windows) == 1 else None

    def xdotool(self, *arguments):
        run(["xdotool"] + [str(a) for a in arguments], env=self.tool_env())

    def click(self, x, y):
        self.xdotool("mousemove", x, y)
        time.sleep(0.15)
        self.xdotool("click", 1)

    def type_text(self, text):
        self.xdotool("type", "--delay", 60, text)

    def key(self, name):
        self.xdotool("key", name)

    # -- the client -------------------------------------------------------------------------

    def program_build_dir(self):
        """A build directory of this desktop's own for scripts/run-client.sh: the programs and the
        demo's resources of the real one, and a program directory (demo/) that starts empty."""
        directory = os.path.join(self.work, "programs")
        os.makedirs(directory)
        for name in ("bin", "demo-operator"):
            os.symlink(os.path.join(self.build_dir, name), os.path.join(directory, name))
        return directory

    def client_env(self):
        """The environment of a program of the client on this desktop."""
        env = self.base_env()
        for name in ("data", "config", "cache"):
            env["XDG_%s_HOME" % name.upper()] = os.path.join(self.work, name)
        if self.desktop.wayland:
            env["WAYLAND_DISPLAY"] = self.socket
            env["GDK_BACKEND"] = "wayland"
        else:
            env["DISPLAY"] = self.display
            env["GDK_BACKEND"] = "x11"
            if self.scale != 1:
                env["GDK_SCALE"] = str(self.scale)
        return env

    def start_client(self):
        build = self.program_build_dir()
        env = self.client_env()
        env["TLV_BUILD_DIR"] = build
        env["TLV_DEMO_EDITION"] = "1"
        if self.desktop.wayland:
            env["TLV_DEMO_AUTO_DRIVE"] = ACCOUNT
        self.program_dir = os.path.join(build, "demo")
        self.stderr_path = os.path.join(self.logs, "client.err")
        self.client = subprocess.Popen(
            # A session bus of its own, as every desktop session has one.
            ["dbus-run-session", "--", "bash", os.path.join(REPO, "scripts", "run-client.sh")],
            cwd=REPO, env=env, stdin=subprocess.DEVNULL,
            stdout=self.log("client.out"), stderr=self.log("client.err"),
            start_new_session=True)
        port_file = os.path.join(self.program_dir, "operator.port")
        port = wait_for(lambda: open(port_file).read().strip() if os.path.exists(port_file) else None, 20)
        if not port or not port.isdigit():
            raise RoadStopped("the demo operator did not start (logs/client.err)")
        self.port = int(port)

    def client_ended(self):
        return self.client is not None and self.client.poll() is not None

    def stderr_size(self):
        try:
            return os.path.getsize(self.stderr_path)
        except (AttributeError, OSError):
            return 0

    def keep_logs(self):
        for name in ("operator.log", "log.txt"):
            source = os.path.join(getattr(self, "program_dir", ""), name)
            if os.path.isfile(source):
                shutil.copyfile(source, os.path.join(self.logs, name))

    # -- the operator -----------------------------------------------------------------------

    def operator(self, path, post=False):
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (self.port, path),
                                         data=b"" if post else None, method="POST" if post else "GET")
        try:
            with urllib.request.urlopen(request, timeout=5) as reply:
                return reply.read()
        except (urllib.error.URLError, OSError):
            return None

    def requests(self):
        body = self.operator("/__sim/requests")
        try:
            return json.loads(body.decode("latin-1")) if body else []
        except ValueError:
            return []

    def signed_in(self, account=ACCOUNT):
        """Whether the client reported a login of `account`: the login report names it."""
        for request in self.requests():
            query = request.get("query", "")
            if request.get("path") == "/mc_log" and "statcode=3&" in query and "user=%s&" % account in query + "&":
                return True
        return False

    def game_page_requested(self):
        return any(r.get("path") == "/game.html" and "from=hall" in r.get("query", "") for r in self.requests())


# ---- the road ----------------------------------------------------------------------------------

class Road:
    def __init__(self, session):
        self.s = session
        self.d = session.desktop
        self.scale = session.scale
        self.launcher = None

    def scaled(self, *values):
        return tuple(v * self.scale for v in values)

    def skin(self, imageset, image, fallback):
        width, height = self.s.skins.get((imageset, image + ".normal"), fallback)
        return width * self.scale, height * self.scale

    # -- checks shared by the steps ------------------------------------------------------

    def check_no_host_window(self):
        mapped = [w for w in self.s.windows() if w.title == HOST_TITLE and w.viewable]
        self.s.check("no window titled \"%s\" is on show" % HOST_TITLE, not mapped,
                     ", ".join(str(w) for w in mapped) or "none")

    def check_one_window(self, what, title, part, part_name):
        """Exactly one managed top-level window for the frame, with its part inside it."""
        shown = self.s.shown()
        frames = [w for w in shown if w.title == title]
        # A part made a window of its own would show here beside its frame.
        others = [w for w in shown if w.title != title]
        if len(frames) != 1:
            self.s.check("%s is one managed top-level window" % what, False,
                         "%d windows titled \"%s\" on show; the client's: %s"
                         % (len(frames), title, "; ".join(str(w) for w in shown) or "none"))
            return None
        frame = frames[0]
        place = part(frame.rect)
        inside = frame.rect.contains(place)
        detail = "%s at %s, %s %s %s" % (frame.title, frame.rect, part_name, place,
                                         "inside it" if inside else "NOT inside it")
        if others:
            detail += "; besides it on show: " + "; ".join(str(w) for w in others)
        self.s.check("%s is one managed top-level window" % what, inside and not others, detail)
        return frame

    def check_one_piece_on_screen(self, what, picture, window=None, size=None, landmark=None):
        """The picture differs from the empty desktop in one piece only: the frame, with its parts
        inside. `window` is the frame's rectangle when the desktop tells it, else `size` bounds the
        piece's size ((min w, min h), (max w, max h))."""
        pieces = self.s.pieces(picture)
        if len(pieces) != 1:
            self.s.check("%s shows as one piece on the screen" % what, False,
                         "%d separate pieces changed on the screen: %s" % (len(pieces), ", ".join(map(str, pieces))))
            return None
        piece = pieces[0]
        problems = []
        if window is not None:
            # A compositor's shadow may spread around the frame; the cells make 8 pixels of slack.
            margin = 8 + (32 if self.d.wm and self.d.wm[0] == "xcompmgr" else 0)
            if not Rect(piece.x - 8, piece.y - 8, piece.w + 16, piece.h + 16).contains(window) or \
                    not Rect(window.x - margin, window.y - margin, window.w + 2 * margin,
                             window.h + 2 * margin).contains(piece):
                problems.append("the window is at %s" % window)
        if size is not None:
            (low_w, low_h), (high_w, high_h) = size
            if not (low_w <= piece.w <= high_w and low_h <= piece.h <= high_h):
                problems.append("expected %d..%d x %d..%d" % (low_w, high_w, low_h, high_h))
        if landmark is not None and not piece.contains(landmark, 8):
            problems.append("the %s at %s lies outside it" % ("page's button", landmark))
        self.s.check("%s shows as one piece on the screen" % what, not problems,
                     "the changed piece is %s%s" % (piece, "; " + "; ".join(problems) if problems else ""))
        return piece

    def check_centred(self, what, rect):
        cx, cy = rect.x + rect.w / 2.0, rect.y + rect.h / 2.0
        dx, dy = cx - self.d.width / 2.0, cy - self.d.height / 2.0
        self.s.check("%s is centred on the monitor" % what,
                     abs(dx) <= CENTRE_TOLERANCE and abs(dy) <= CENTRE_TOLERANCE,
                     "at %s, its centre %+.1f, %+.1f pixels off the screen's" % (rect, dx, dy))

    # -- 1 start --------------------------------------------------------------------------

    def login_page_rect(self, shell):
        x, y, w, h = self.scaled(*LOGIN_PAGE_RECT)
        return Rect(shell.x + x, shell.y + y, w, h)

    def start(self):
        s = self.s
        s.enter_step("01-start")
        if self.d.wayland:
            self.start_wayland()
            return
        shell = wait_for(lambda: s.one_shown(LOGIN_TITLE), s.remaining(40), 0.5)
        if shell is None:
            s.picture(1, "start")
            raise RoadStopped("no login window showed; %s" % s.describe())
        page = self.login_page_rect(shell.rect)
        picture = wait_for(lambda: self._login_page_loaded(page), s.remaining(30), 0.5)
        s.check("the login page loads in the login window", picture is not None,
                "its button %s" % (picture[1] if picture else "never showed in %s" % page))
        time.sleep(0.5)
        shot = s.picture(1, "start")
        shell = s.one_shown(LOGIN_TITLE) or shell
        self.check_one_window("the login frame", LOGIN_TITLE,
                              lambda r: Rect(r.x + LOGIN_PANEL_AT[0] * self.scale, r.y + LOGIN_PANEL_AT[1] * self.scale,
                                             *self.scaled(*LOGIN_PANEL_SIZE)), "the login panel")
        self.check_no_host_window()
        if shot is not None:
            self.check_one_piece_on_screen("the login frame", shot, window=shell.rect)
        self.check_centred("the login window", shell.rect)
        self.shell = shell.rect

    def _login_page_loaded(self, page):
        picture = self.s.grab()
        if picture is None:
            return None
        boxes = picture.gold_boxes(page, self.scale)
        return (picture, boxes[0]) if boxes else None

    def start_wayland(self):
        s = self.s

        def login_shown():
            picture = s.grab()
            if picture is None:
                return None
            pieces = s.pieces(picture)
            for piece in pieces:
                boxes = picture.gold_boxes(piece, self.scale)
                if boxes:
                    return picture, boxes[0]
            return None
        seen = wait_for(login_shown, s.remaining(45), 0.5)
        if seen is None:
            s.picture(1, "start")
            raise RoadStopped("no login window with its page showed")
        s.check("the login page loads in the login window", True, "its button %s" % seen[1])
        time.sleep(0.5)
        shot = s.picture(1, "start") or seen[0]
        seen = login_shown() or seen
        low = self.scaled(*LOGIN_SHELL_SIZE)
        piece = self.check_one_piece_on_screen(
            "the login frame", shot, size=((low[0] - 8, low[1] - 8), (low[0] + 16, low[1] + 16)), landmark=seen[1])
        if piece is not None:
            # The login page must lie on the panel, in the frame: its button where the panel puts it.
            page = self.login_page_rect(piece)
            self.s.check("the login panel lies inside the login frame", page.contains(seen[1], 8 * self.scale),
                         "the page's button at %s, the panel's page expected at %s" % (seen[1], page))
        s.skip("the login window is centred on the monitor", "a Wayland compositor places windows itself")
        s.skip("no window titled \"%s\" is on show" % HOST_TITLE, "Wayland shows no window titles to others")

    # -- 2 focus --------------------------------------------------------------------------

    def focus(self):
        s = self.s
        s.enter_step("02-focus")
        if self.d.wayland:
            s.skip("the account field has the keyboard focus", "weston's headless back-end has no seat: no keyboard")
            s.operator("/demo/auto?step=sign-in", post=True)
            signed = wait_for(s.signed_in, s.remaining(20), 0.5)
            s.check("the login page signs in (driven by the demo operator)", bool(signed),
                    "the login report names %s" % ACCOUNT if signed else "no login report for %s" % ACCOUNT)
            if not signed:
                raise RoadStopped("no sign-in")
            return
        s.type_text(ACCOUNT)
        s.key("Tab")
        s.type_text(PASSWORD)
        time.sleep(0.5)
        s.picture(2, "typed")
        s.key("Return")
        signed = wait_for(s.signed_in, s.remaining(15), 0.5)
        if s.check("the account field has the keyboard focus", bool(signed),
                   "typing alone signed in as %s" % ACCOUNT if signed else
                   "typing the account, Tab, the password and Enter signed nobody in (02-typed.png shows where "
                   "the keys went)"):
            return
        # So that the rest of the road still runs: the fields clicked, as a player would.
        page = self.login_page_rect(self.shell)
        for (x, y), text in ((ACCOUNT_FIELD, ACCOUNT), (PASSWORD_FIELD, PASSWORD)):
            s.click(page.x + x * self.scale, page.y + y * self.scale)
            s.key("ctrl+a")
            s.type_text(text)
        s.key("Return")
        signed = wait_for(s.signed_in, s.remaining(15), 0.5)
        s.check("the login page signs in after a click in its fields", bool(signed),
                "signed in as %s" % ACCOUNT if signed else "no login report for %s" % ACCOUNT)
        if not signed:
            raise RoadStopped("no sign-in")

    # -- 3 launcher -----------------------------------------------------------------------

    def hall_rect(self, frame):
        left, top, right, bottom = self.scaled(*HALL_RECT_MARGINS)
        return Rect(frame.x + left, frame.y + top, frame.w - left - right, frame.h - top - bottom)

    def name_button(self, frame):
        w, h = self.skin("name", "btnname", (150, 24))
        return Rect(frame.x + (TOP_BAR_AT[0] + NAME_BUTTON_AT[0]) * self.scale,
                    frame.y + (TOP_BAR_AT[1] + NAME_BUTTON_AT[1]) * self.scale, w, h)

    def bar_close_button(self, frame):
        w, h = self.skin("login_icon", "btnclose", (20, 20))
        bar_width = frame.w - 2 * TOP_BAR_AT[0] * self.scale
        return Rect(frame.x + TOP_BAR_AT[0] * self.scale + bar_width - BAR_CLOSE_RIGHT * self.scale - w,
                    frame.y + (TOP_BAR_AT[1] + BAR_BUTTONS_TOP) * self.scale, w, h)

    def launcher_step(self):
        s = self.s
        s.enter_step("03-launcher")
        if self.d.wayland:
            self.launcher_wayland()
            return
        frame = wait_for(lambda: s.one_shown(LAUNCHER_TITLE), s.remaining(20), 0.5)
        if frame is None:
            s.picture(3, "launcher")
            raise RoadStopped("no launcher showed after the sign-in; %s" % s.describe())
        self.launcher = frame

        def ready():
            picture = s.grab()
            boxes = picture.gold_boxes(self.hall_rect(frame.rect), self.scale) if picture else []
            return boxes[0] if boxes else None
        self.enter_button = wait_for(ready, s.remaining(60), 1.0)
        s.check("the hall reports ready (\"进入游戏\" enabled)", self.enter_button is not None,
                "the button at %s" % self.enter_button if self.enter_button else "never enabled in 60 s")
        time.sleep(0.5)
        shot = s.picture(3, "launcher")
        frame = s.one_shown(LAUNCHER_TITLE) or frame
        self.launcher = frame
        self.check_one_window("the launcher", LAUNCHER_TITLE,
                              lambda r: Rect(r.x + TOP_BAR_AT[0] * self.scale, r.y + TOP_BAR_AT[1] * self.scale,
                                             r.w - 2 * TOP_BAR_AT[0] * self.scale, TOP_BAR_HEIGHT * self.scale),
                              "the top bar")
        self.check_no_host_window()
        if shot is not None:
            self.check_one_piece_on_screen("the launcher", shot, window=frame.rect)
        self.check_centred("the launcher", frame.rect)
        self.account_menu(frame.rect)

    def account_menu(self, frame):
        s = self.s
        button = self.name_button(frame)
        s.click(*button.centre())
        menu = wait_for(lambda: next((w for w in s.windows() if w.title == MENU_TITLE and w.viewable), None),
                        s.remaining(5), 0.25)
        time.sleep(0.4)
        s.picture(4, "account-menu")
        if menu is None:
            s.check("the account menu opens beside its button", False,
                    "no menu window on show after a click on the name button at %s; %s" % (button, s.describe()))
            return
        dx, dy = menu.rect.x - button.x, menu.rect.y - button.bottom
        beside = abs(dx) <= BESIDE_TOLERANCE * self.scale and 0 <= dy <= BESIDE_TOLERANCE * self.scale
        s.check("the account menu opens beside its button", beside,
                "menu at %s, the name button at %s: %+d, %+d from its bottom-left corner"
                % (menu.rect, button, dx, dy))
        s.key("Escape")
        closed = wait_for(lambda: not any(w.title == MENU_TITLE and w.viewable for w in s.windows()),
                          s.remaining(3), 0.25)
        s.check("the account menu closes on Escape", bool(closed), "closed" if closed else "still on show")
        if not closed:
            # A press outside the menu closes it and reaches nothing else.
            s.click(frame.x + frame.w // 2, frame.bottom - 10 * self.scale)
            wait_for(lambda: not any(w.title == MENU_TITLE and w.viewable for w in s.windows()), 3, 0.25)

    def launcher_wayland(self):
        s = self.s
        low_w, low_h = self.scaled(*LAUNCHER_SIZE)
        high_h = LAUNCHER_MIN_HEIGHT * self.scale

        def ready():
            picture = s.grab()
            if picture is None:
                return None
            for piece in s.pieces(picture):
                if piece.w >= low_w - 8 and piece.h >= low_h - 8:
                    boxes = picture.gold_boxes(self.hall_rect(piece), self.scale)
                    if boxes:
                        return piece, boxes[0]
            return None
        seen = wait_for(ready, s.remaining(60), 1.0)
        s.check("the hall reports ready (\"进入游戏\" enabled)", seen is not None,
                "the button at %s" % seen[1] if seen else "no launcher with an enabled button in 60 s")
        time.sleep(0.5)
        shot = s.picture(3, "launcher")
        if shot is not None:
            self.check_one_piece_on_screen("the launcher", shot,
                                           size=((low_w - 8, low_h - 8), (low_w + 16, high_h + 16)),
                                           landmark=seen[1] if seen else None)
        s.skip("the launcher is centred on the monitor", "a Wayland compositor places windows itself")
        s.skip("the account menu opens beside its button", "weston's headless back-end has no seat: no pointer")
        if seen is None:
            raise RoadStopped("the hall never got ready")

    # -- 4 game ---------------------------------------------------------------------------

    def game(self):
        s = self.s
        s.enter_step("04-game")
        if self.d.wayland:
            s.operator("/demo/auto?step=enter", post=True)
            opened = wait_for(s.game_page_requested, s.remaining(30), 0.5)
            s.check("\"进入游戏\" opens the game window (pressed by the demo operator)", bool(opened),
                    "the game page was asked for" if opened else "the game page was never asked for")
            if not opened:
                raise RoadStopped("no game window")
            time.sleep(s.remaining(6))   # the game deals its table from script
            s.picture(5, "game")
            return
        if self.enter_button is None:
            raise RoadStopped("the hall never enabled \"进入游戏\"")
        s.click(*self.enter_button.centre())
        game = wait_for(lambda: s.one_shown(GAME_TITLE), s.remaining(30), 0.5)
        if game is None:
            s.picture(5, "game")
            raise RoadStopped("no game window after a click on \"进入游戏\" at %s; %s"
                              % (self.enter_button, s.describe()))
        wait_for(s.game_page_requested, s.remaining(15), 0.5)
        time.sleep(s.remaining(5))   # the game deals its table from script
        s.picture(5, "game")
        game = s.one_shown(GAME_TITLE) or game
        games = s.shown(GAME_TITLE)
        s.check("the game window is one managed top-level window", len(games) == 1,
                "; ".join(str(w) for w in games))
        self.check_no_host_window()
        self.check_centred("the game window", game.rect)

    # -- 5 exit ---------------------------------------------------------------------------

    def exit(self):
        s = self.s
        s.enter_step("05-exit")
        if self.d.wayland:
            s.skip("the confirmation asks first while the game runs", "weston's headless back-end has no seat: no input")
            s.skip("the client exits", "no input to close it: the matrix ends the client")
            return
        # While the game runs, "切换账号" in the account menu asks first (as the tray's exit does;
        # the virtual desktops here have no tray). The launcher is brought over the game window
        # first, as a click on it in a task list would.
        launcher = s.one_shown(LAUNCHER_TITLE) or self.launcher
        if self.d.has_window_manager:
            run(["wmctrl", "-i", "-a", "0x%x" % launcher.id], env=s.tool_env())
        else:
            s.xdotool("windowraise", launcher.id)
        time.sleep(0.8)
        launcher = s.one_shown(LAUNCHER_TITLE) or launcher
        s.click(*self.name_button(launcher.rect).centre())
        menu = wait_for(lambda: next((w for w in s.windows() if w.title == MENU_TITLE and w.viewable), None),
                        s.remaining(5), 0.25)
        confirmation = None
        if menu is not None:
            time.sleep(0.3)
            s.click(menu.rect.x + menu.rect.w // 2, menu.rect.y + SWITCH_ITEM_MIDDLE * self.scale)

            def shown():
                for window in s.shown():
                    if window.title == "" and window.rect.w == CONFIRM_SIZE[0] * self.scale \
                            and window.rect.h == CONFIRM_SIZE[1] * self.scale:
                        return window
                return None
            confirmation = wait_for(shown, s.remaining(6), 0.25)
        time.sleep(0.4)
        s.picture(6, "confirmation")
        s.check("the confirmation asks first while the game runs", confirmation is not None,
                "\"切换账号\" showed %s" % confirmation if confirmation else
                "no confirmation after \"切换账号\" (menu %s); %s" % (menu, s.describe()))
        if confirmation is not None:
            over = launcher.rect
            cx = confirmation.rect.x + confirmation.rect.w / 2.0 - (over.x + over.w / 2.0)
            cy = confirmation.rect.y + confirmation.rect.h / 2.0 - (over.y + over.h / 2.0)
            s.check("the confirmation is centred on the launcher", abs(cx) <= 3 and abs(cy) <= 3,
                    "at %s, %+.1f, %+.1f off the launcher's centre" % (confirmation.rect, cx, cy))
            # Declined: the player goes back to the game window.
            w, h = self.skin("tips_btn", "btnok", (100, 32))
            s.click(confirmation.rect.right - CONFIRM_OK_AT[0] * self.scale - w // 2,
                    confirmation.rect.bottom - CONFIRM_OK_AT[1] * self.scale - h // 2)
            focused = wait_for(lambda: s.focused_title() == GAME_TITLE, s.remaining(5), 0.25)
            s.check("declining it goes back to the game window", bool(focused),
                    "the keyboard is in \"%s\"" % s.focused_title())
        # Out: the game window's close brings the launcher back, whose close then ends the client.
        game = s.one_shown(GAME_TITLE)
        if game is not None:
            w, h = self.skin("login_icon", "btnclose", (20, 20))
            s.click(game.rect.right - GAME_CLOSE_RIGHT * self.scale - w // 2,
                    game.rect.y + GAME_BUTTONS_TOP * self.scale + h // 2)
            wait_for(lambda: s.one_shown(GAME_TITLE) is None, s.remaining(10), 0.5)
        launcher = wait_for(lambda: s.one_shown(LAUNCHER_TITLE), s.remaining(10), 0.5)
        if launcher is not None:
            time.sleep(0.5)
            s.click(*self.bar_close_button(launcher.rect).centre())
        self.check_exit("after the game window's close and then the launcher's close button")

    # -- 6 the uninstaller ------------------------------------------------------------------

    def uninstaller(self):
        """The uninstaller's window on the same desktop, from a copy of the program directory that
        is never confirmed: its question shows, quietly, and goes on a close."""
        s = self.s
        s.step = "06-uninstaller"
        folder = os.path.join(s.work, "uninstall-copy")
        os.makedirs(folder, exist_ok=True)
        shutil.copy2(os.path.join(s.build_dir, "bin", "TLVUninstall"), folder)
        env = s.client_env()
        err_path = os.path.join(s.logs, "uninstall.err")
        with open(err_path, "wb") as err:
            program = subprocess.Popen(["dbus-run-session", "--", os.path.join(folder, "TLVUninstall")], cwd=folder,
                                       env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                                       start_new_session=True)
            try:
                if self.d.wayland:
                    time.sleep(4)
                    s.picture(7, "uninstaller")
                else:
                    def shown():
                        return [w for w in s.windows(UNINSTALLER_CLASSES) if w.viewable and not w.override]
                    windows = wait_for(shown, 10, 0.25) or []
                    time.sleep(0.5)
                    s.picture(7, "uninstaller")
                    window = windows[0] if len(windows) == 1 else None
                    s.check("the uninstaller shows one window", window is not None,
                            "; ".join(str(w) for w in windows) or "none on show")
                    if window is not None:
                        run(["xdotool", "key", "--window", str(window.id), "Escape"], env=s.tool_env())
                        run(["wmctrl", "-i", "-c", "0x%x" % window.id], env=s.tool_env())
                        wait_for(lambda: program.poll() is not None, 5, 0.25)
            finally:
                if program.poll() is None:
                    stop_group(program)
        with open(err_path, "rb") as file:
            found = [line for line in file.read().decode("utf-8", "replace").splitlines() if CRITICAL_LINE.search(line)]
        s.check("the uninstaller printed nothing critical", not found,
                "; ".join(found[:3]) if found else "no GTK, GDK or GLib critical or warning in logs/uninstall.err")

    def check_exit(self, how):
        s = self.s
        ended = wait_for(s.client_ended, s.remaining(20), 0.5)
        status = s.client.returncode if ended else None
        s.check("the client exits", ended and status == 0,
                "%s: exit status %s" % (how, status) if ended else "%s: still running after 20 s" % how)

    # -- over the whole road --------------------------------------------------------------

    def check_output(self):
        s = self.s
        s.step = "whole-road"
        try:
            with open(s.stderr_path, "rb") as file:
                data = file.read()
        except (AttributeError, OSError):
            s.check("nothing critical was printed", False, "no output of the client kept")
            return
        lines = {}
        offset = 0
        for raw in data.split(b"\n"):
            text = raw.decode("utf-8", errors="replace")
            if CRITICAL_LINE.search(text):
                step = s.step_marks[0][0] if s.step_marks else "start"
                for name, mark in s.step_marks:
                    if mark <= offset:
                        step = name
                # "(Tlvc:123): Gdk-CRITICAL **: 01:02:03.456: message" -> "(Tlvc) Gdk-CRITICAL **: message":
                # the program (the client, or WebKit's web process it started) and the message.
                message = re.sub(r"^\(([^):]*)(:\d+)?\):\s*", r"(\1) ", text)
                message = re.sub(r"\*\*: [0-9:.]+: ", "**: ", message)
                steps = lines.setdefault(message, {})
                steps[step] = steps.get(step, 0) + 1
            offset += len(raw) + 1
        if self.d.wayland and NO_SEAT_ENGINE_LINE in lines:
            steps = lines.pop(NO_SEAT_ENGINE_LINE)
            where = ", ".join("%dx in %s" % (count, step) for step, count in steps.items())
            s.results.add(self.d, "whole-road", "INFO", where, NO_SEAT_ENGINE_LINE + " (no seat; the page process)")
        if not lines:
            s.check("nothing critical was printed", True, "no GTK, GDK or GLib critical or warning in logs/client.err")
            return
        total = sum(sum(steps.values()) for steps in lines.values())
        s.check("nothing critical was printed", False, "%d line(s) in logs/client.err" % total)
        for message, steps in lines.items():
            where = ", ".join("%dx in %s" % (count, step) for step, count in steps.items())
            print("      %s: %s" % (where, message), flush=True)
            s.results.entries.append((self.d.label, "whole-road", "INFO", where, message))


def take_road(desktop, build_dir, out_root, results):
    out = os.path.join(out_root, desktop.label)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    session = Session(desktop, build_dir, out, results)
    road = Road(session)
    began = time.monotonic()
    print("== %s: %s" % (desktop.label, desktop.what), flush=True)
    try:
        session.start_desktop()
        session.start_client()
        for step in (road.start, road.focus, road.launcher_step, road.game, road.exit):
            step()
        if desktop.wayland and not session.client_ended():
            stop_group(session.client)
        road.uninstaller()
    except RoadStopped as stopped:
        results.add(desktop, session.step, "FAIL", "the road goes on", "stopped: %s" % stopped)
    except Exception as error:   # a fault of the matrix itself must not hide the other desktops
        results.add(desktop, session.step, "FAIL", "the road goes on", "the matrix failed: %r" % (error,))
    finally:
        try:
            if session.client is not None:
                if desktop.wayland and not session.client_ended():
                    stop_group(session.client)
                road.check_output()
            session.keep_logs()
        finally:
            session.stop()
    seconds = time.monotonic() - began
    print("   %s took %.0f s" % (desktop.label, seconds), flush=True)
    return session.pictures, seconds


def write_index(out_root, desktops, runs, results):
    lines = ["The desktop matrix of the Talvane client (scripts/desktop-matrix.sh).", ""]
    body = ["<!DOCTYPE html><html><head><meta charset='utf-8'><title>Desktop matrix</title>",
            "<style>body{font:14px sans-serif;background:#222;color:#ddd} img{max-width:440px;margin:4px;"
            "border:1px solid #555} .PASS{color:#7c7} .FAIL{color:#f77} .SKIP,.INFO{color:#aaa}"
            " figure{display:inline-block;margin:4px} td{padding:1px 8px;vertical-align:top}</style></head><body>",
            "<h1>Desktop matrix</h1>"]
    for desktop in desktops:
        pictures, seconds = runs[desktop.key]
        lines.append("%s: %s (%.0f s)" % (desktop.label, desktop.what, seconds))
        body.append("<h2>%s: %s (%.0f s)</h2>" % (html.escape(desktop.label), html.escape(desktop.what), seconds))
        for name, step in pictures:
            lines.append("  picture %s/%s" % (desktop.label, name))
            body.append("<figure><a href='%s/%s'><img src='%s/%s'></a><figcaption>%s</figcaption></figure>"
                        % ((html.escape(desktop.label), html.escape(name)) * 2 + (html.escape(name),)))
        body.append("<table>")
        for label, step, status, what, detail in results.entries:
            if label != desktop.label:
                continue
            lines.append("  %-4s %-12s %s%s" % (status, step, what, ": " + detail if detail else ""))
            body.append("<tr class='%s'><td>%s</td><td>%s</td><td>%s</td><td>%s</td></tr>"
                        % (status, status, html.escape(step), html.escape(what), html.escape(detail)))
        body.append("</table>")
        lines.append("")
    body.append("</body></html>")
    with open(os.path.join(out_root, "README.txt"), "w", encoding="utf-8") as file:
        file.write("\n".join(lines))
    with open(os.path.join(out_root, "index.html"), "w", encoding="utf-8") as file:
        file.write("\n".join(body) + "\n")


def main(argv):
    parser = argparse.ArgumentParser(description="The client's road on several desktops, with pictures.")
    parser.add_argument("--desktops", default="a,b,c,d,e", help="which desktops, of a,b,c,d,e (default all)")
    parser.add_argument("--ci", action="store_true", help="the desktops CI takes: " + CI_DESKTOPS)
    parser.add_argument("--out", default="build/desktop-matrix", help="where the pictures and logs go")
    args = parser.parse_args(argv)
    keys = (CI_DESKTOPS if args.ci else args.desktops).split(",")
    known = {d.key: d for d in DESKTOPS}
    unknown = [k for k in keys if k not in known]
    if unknown or not keys:
        parser.error("unknown desktop(s) %s; the desktops are %s" % (",".join(unknown), ",".join(known)))
    desktops = [known[k] for k in sorted(set(keys))]

    build_dir = os.path.abspath(os.path.join(REPO, os.environ.get("TLV_BUILD_DIR") or "build"))
    if not os.access(os.path.join(build_dir, "bin", "Tlvc"), os.X_OK):
        sys.stderr.write("desktop-matrix: %s/bin/Tlvc is not built\n" % build_dir)
        return 2
    needed = {"Xvfb", "xdotool", "xwininfo", "xprop", "import", "convert", "dbus-run-session"}
    for desktop in desktops:
        needed.update(["weston", "weston-screenshooter"] if desktop.wayland else [])
        needed.update([desktop.wm[0], "wmctrl"] if desktop.wm else [])
    missing = sorted(name for name in needed if shutil.which(name) is None)
    if missing:
        sys.stderr.write("desktop-matrix: missing %s (bash scripts/install-deps.sh installs them)\n"
                         % ", ".join(missing))
        return 2

    out_root = os.path.abspath(os.path.join(REPO, args.out))
    os.makedirs(out_root, exist_ok=True)
    results = Results()
    runs = {}
    for desktop in desktops:
        runs[desktop.key] = take_road(desktop, build_dir, out_root, results)
    write_index(out_root, desktops, runs, results)
    counts = {status: sum(1 for e in results.entries if e[2] == status) for status in ("PASS", "FAIL", "SKIP")}
    print("Pictures and results: %s/index.html (README.txt beside it)" % out_root)
    print("matrix: %d passed, %d failed, %d skipped" % (counts["PASS"], counts["FAIL"], counts["SKIP"]), flush=True)
    return 1 if results.failed() else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
