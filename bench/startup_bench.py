#!/usr/bin/env python3
"""Start-up benchmark: the client against the least program that shows the same page in a window.

    xvfb-run -a -s "-screen 0 1280x1024x24" python3 bench/startup_bench.py
        [--build DIR] [--runs N] [--warmup N] [--work DIR] [--no-bus] [--verbose]
        [--other-client EXE]

Contenders, started in turn (each takes each place in the order in turn, round by round), each
run from a fresh process:
  client  build/bin/Tlvc, copied into a program directory of its own (the client finds its
          urls.config and skin/ beside its real executable) whose urls.config points every
          address at the operator simulator; its login window is "Talvane微端登录".
  floor   build/bin/startup_floor: the toolkit, one window, one web view on the same page; the
          window is shown once the view is in it and the page asked for, as the client's is.
  other   with --other-client EXE: another build of the client, set up like the first (a
          before-and-after comparison within the same rounds, the same load on the machine).

The page is the simulator's login page served from a file, with one addition: once the page has
loaded it asks for /bench/loaded, so the simulator hears the load end for both alike.

Each run gets its own XDG_RUNTIME_DIR (the client's single-instance port), XDG_DATA_HOME,
XDG_CACHE_HOME and XDG_CONFIG_HOME, all empty: every start is a first start of the browser's
profile. Times are from just before the process is started (Python's monotonic clock) to:
  request  the simulator receives the request for the page (from its handler thread),
  shown    the display server shows the window (startup_watch hears the map notice; no polling,
           well under a millisecond of resolution),
  loaded   the simulator receives the page's /bench/loaded.
Then the contender gets SIGTERM; the run waits for it and for every process of its session (the
browser's helper processes) to end, and says so when one had to be killed.

Unless --no-bus, a session bus of its own runs for the contenders (a desktop has one; without it
the desktop's services are not there to be asked). NO_AT_BRIDGE=1 for every contender. Prints the
medians and their ratios to the floor's; the target is the client's "shown" within 1.3 times the
floor's (exit status 0 when met). Nothing here runs in CI.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools", "opsim"))
import opsim  # noqa: E402

LOGIN_TITLE = "Talvane微端登录"
FLOOR_TITLE = "startup floor"
PAGE_PATH = "/bench/login.html"
LOADED_PATH = "/bench/loaded"
TARGET = 1.3
WAIT_SECONDS = 30
# The page tells the simulator when it has loaded; everything else is the simulator's login page.
BEACON = ("<script>window.addEventListener('load', function () {"
          " var beacon = new Image(); beacon.src = '%s?' + Date.now(); });</script>" % LOADED_PATH)


class TimedLog(opsim.RequestLog):
    """The simulator's request log, with the monotonic time each request arrived."""

    def __init__(self):
        super().__init__()
        self._times = []
        self._changed = threading.Condition()

    def add(self, request):
        now = time.monotonic_ns()
        super().add(request)
        with self._changed:
            self._times.append((request.path, now))
            self._changed.notify_all()

    def reset(self):
        with self._changed:
            self._times = []

    def wait_for(self, path, timeout):
        """Arrival of the first request of `path` since the last reset; None after `timeout`."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                for seen, at in self._times:
                    if seen == path:
                        return at
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._changed.wait(left)


def start_simulator(work):
    root = os.path.join(work, "www")
    os.makedirs(os.path.join(root, "bench"), exist_ok=True)
    page = opsim.LOGIN_PAGE.replace("</body>", BEACON + "</body>", 1)
    assert BEACON in page, "the login page has no </body>"
    with open(os.path.join(root, "bench", "login.html"), "w", encoding="utf-8") as f:
        f.write(page)
    args = argparse.Namespace(root=root)
    sim = opsim.build_simulator(args)
    sim.log = TimedLog()
    server = opsim.Server(("127.0.0.1", 0), sim, False)
    threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True).start()
    return sim, server, "http://127.0.0.1:%d" % server.server_address[1]


def client_program_dir(work, name, executable, build):
    """A program directory: a copy of the executable (its own path is read through /proc/self/exe,
    which names the target of a link), the skin linked, urls.config naming the simulator."""
    folder = os.path.join(work, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copy2(executable, os.path.join(folder, "Tlvc"))
    os.symlink(os.path.join(build, "bin", "skin"), os.path.join(folder, "skin"))
    return folder


def write_urls_config(folder, base):
    keys = {"loginurl": base + PAGE_PATH, "gameviewurl": base + "/pages/hall.html", "kxmainurl": "",
            "mainpage": base + "/", "resourceurl": base + "/220_9/", "logstat": base + "/mc_log",
            "flashtip": base + "/mc_msg", "version": base + "/mc_version",
            "suggesturl": base + "/pages/blank.html"}
    with open(os.path.join(folder, "urls.config"), "w", encoding="utf-8") as f:
        f.write("[URLS]\r\n" + "".join("%s=%s\r\n" % item for item in keys.items()))


def session_members(sid):
    """Processes of session `sid` still there (zombies not counted)."""
    members = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rfind(")") + 2:].split()
        if fields[0] != "Z" and int(fields[3]) == sid:
            members.append((int(name), stat[stat.find("(") + 1:stat.rfind(")")]))
    return members


def stop(process):
    """SIGTERM to a process started as the leader of a session of its own (a contender, the bus),
    then waits for the session to empty. Returns the names of processes that stayed and had to be
    killed."""
    sid = process.pid
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return ["the contender itself"]
    deadline = time.monotonic() + 5
    while session_members(sid) and time.monotonic() < deadline:
        time.sleep(0.02)
    stray = session_members(sid)
    for pid, _ in stray:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    return [name for _, name in stray]


def run_once(kind, command, title, sim, build, work, index, env_base):
    private = os.path.join(work, "runs", "%s-%02d" % (kind, index))
    shutil.rmtree(private, ignore_errors=True)
    env = dict(env_base)
    for variable, sub in (("XDG_RUNTIME_DIR", "runtime"), ("XDG_DATA_HOME", "data"),
                          ("XDG_CACHE_HOME", "cache"), ("XDG_CONFIG_HOME", "config")):
        os.makedirs(os.path.join(private, sub))
        env[variable] = os.path.join(private, sub)
    os.chmod(env["XDG_RUNTIME_DIR"], 0o700)

    watch = subprocess.Popen([os.path.join(build, "bin", "startup_watch"), title, "--timeout-ms",
                              str(WAIT_SECONDS * 1000)], stdout=subprocess.PIPE, text=True)
    if watch.stdout.readline().strip() != "ready":
        watch.kill()
        sys.exit("startup_watch could not listen to the display")
    sim.log.reset()
    with open(os.path.join(private, "output.txt"), "w") as output:
        start = time.monotonic_ns()
        process = subprocess.Popen(command, env=env, stdout=output, stderr=output, start_new_session=True)
    shown_line = watch.stdout.readline().split()
    watch.wait()
    shown = int(shown_line[1]) if len(shown_line) == 2 and shown_line[0] == "shown" else None
    loaded = sim.log.wait_for(LOADED_PATH, WAIT_SECONDS)
    request = sim.log.wait_for(PAGE_PATH, 0)
    stray = stop(process)
    if shown is None or loaded is None or request is None:
        sys.exit("%s run %d: %s (see %s)" % (kind, index, "the window did not show" if shown is None
                                              else "the page did not load", private))
    if stray:
        print("  %s run %d: killed processes left after SIGTERM: %s" % (kind, index, ", ".join(stray)))
    shutil.rmtree(private, ignore_errors=True)
    return {"request": (request - start) / 1e6, "shown": (shown - start) / 1e6, "loaded": (loaded - start) / 1e6}


def start_bus():
    """A session bus of its own; its services' chatter is dropped."""
    process = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                               start_new_session=True)
    address = process.stdout.readline().strip()
    if not address:
        process.kill()
        sys.exit("dbus-daemon did not start")
    return process, address


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--warmup", type=int, default=2, help="rounds run first and not counted")
    parser.add_argument("--work", default=None, help="folder for the run (a temporary one by default)")
    parser.add_argument("--no-bus", action="store_true", help="no session bus for the contenders")
    parser.add_argument("--verbose", action="store_true", help="print every run")
    parser.add_argument("--other-client", metavar="EXE",
                        help="another build of the client, run as a third contender in the same rounds "
                             "(a before-and-after comparison)")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("needs a display: xvfb-run -a -s \"-screen 0 1280x1024x24\" python3 bench/startup_bench.py")
    build = os.path.abspath(args.build)
    for program in ("Tlvc", "startup_floor", "startup_watch"):
        if not os.path.exists(os.path.join(build, "bin", program)):
            sys.exit("build the targets Tlvc, startup_floor and startup_watch first (%s/bin)" % build)

    work = args.work or tempfile.mkdtemp(prefix="tlv-startup-bench-")
    os.makedirs(work, exist_ok=True)
    sim, server, base = start_simulator(work)
    clients = {"client": client_program_dir(work, "client", os.path.join(build, "bin", "Tlvc"), build)}
    if args.other_client:
        clients["other"] = client_program_dir(work, "other", os.path.abspath(args.other_client), build)
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DBUS_SESSION"))}
    env["NO_AT_BRIDGE"] = "1"   # no accessibility bus is asked for, by either contender
    bus = None
    if args.no_bus:
        # An address that leads nowhere: unset, the libraries would start a bus through the display.
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(work, "no-bus")
    else:
        bus, env["DBUS_SESSION_BUS_ADDRESS"] = start_bus()

    contenders = {name: ([os.path.join(folder, "Tlvc")], LOGIN_TITLE) for name, folder in clients.items()}
    contenders["floor"] = ([os.path.join(build, "bin", "startup_floor"), base + PAGE_PATH, FLOOR_TITLE], FLOOR_TITLE)
    results = {name: [] for name in contenders}
    names = list(contenders)
    try:
        for round_index in range(args.warmup + args.runs):
            # Each contender takes each place in the order in turn.
            shift = round_index % len(names)
            order = names[shift:] + names[:shift]
            for name in order:
                if name in clients:
                    write_urls_config(clients[name], base)   # as the client found it the first time
                command, title = contenders[name]
                figures = run_once(name, command, title, sim, build, work, round_index, env)
                counted = round_index >= args.warmup
                if counted:
                    results[name].append(figures)
                if args.verbose:
                    print("%s %-6s request %7.1f ms  shown %7.1f ms  loaded %7.1f ms" % (
                        "run " if counted else "warm", name, figures["request"], figures["shown"],
                        figures["loaded"]), flush=True)
    finally:
        if bus:
            stop(bus)   # with the services it started for the contenders
        server.shutdown()
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)

    print("start-up, %d runs each (medians, ms from process start; ratios to the floor):" % args.runs)
    others = [name for name in names if name != "floor"]
    print("  %-28s" % "" + "".join(" %9s %6s" % (name, "ratio") for name in others) + " %9s" % "floor")
    ratios = {}
    for figure, label in (("request", "page requested at simulator"), ("shown", "window shown (mapped)"),
                          ("loaded", "page loaded")):
        floor = statistics.median(r[figure] for r in results["floor"])
        line = "  %-28s" % label
        for name in others:
            median = statistics.median(r[figure] for r in results[name])
            ratios[(name, figure)] = median / floor
            line += " %9.1f %6.2f" % (median, median / floor)
        print(line + " %9.1f" % floor)
    met = ratios[("client", "shown")] <= TARGET
    print("target: client's window shown within %.1f times the floor's: %s" % (TARGET, "met" if met else "NOT met"))
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
