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
import subprocess
import sys
import tempfile
import threading
import time

from benchrun import (LOGIN_TITLE, ROOT, add_contender_arguments, contender_env, median, program_dir, require,
                      run_env, shown_at, start_bus, start_watch, stop_session, turns)

sys.path.insert(0, os.path.join(ROOT, "tools", "opsim"))
import opsim  # noqa: E402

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


def write_urls_config(folder, base):
    keys = {"loginurl": base + PAGE_PATH, "gameviewurl": base + "/pages/hall.html", "kxmainurl": "",
            "mainpage": base + "/", "resourceurl": base + "/220_9/", "logstat": base + "/mc_log",
            "flashtip": base + "/mc_msg", "version": base + "/mc_version",
            "suggesturl": base + "/pages/blank.html"}
    with open(os.path.join(folder, "urls.config"), "w", encoding="utf-8") as f:
        f.write("[URLS]\r\n" + "".join("%s=%s\r\n" % item for item in keys.items()))


def run_once(kind, command, title, sim, build, work, index, env_base):
    private = os.path.join(work, "runs", "%s-%02d" % (kind, index))
    env = run_env(env_base, private)
    sim.log.reset()
    watch = start_watch(build, title, WAIT_SECONDS)
    with open(os.path.join(private, "output.txt"), "w") as output:
        start = time.monotonic_ns()
        process = subprocess.Popen(command, env=env, stdout=output, stderr=output, start_new_session=True)
    shown = shown_at(watch)
    loaded = sim.log.wait_for(LOADED_PATH, WAIT_SECONDS)
    request = sim.log.wait_for(PAGE_PATH, 0)
    stray = stop_session(process)
    if shown is None or loaded is None or request is None:
        sys.exit("%s run %d: %s (see %s)" % (kind, index, "the window did not show" if shown is None
                                              else "the page did not load", private))
    if stray:
        print("  %s run %d: killed processes left after SIGTERM: %s" % (kind, index, ", ".join(stray)))
    shutil.rmtree(private, ignore_errors=True)
    return {"request": (request - start) / 1e6, "shown": (shown - start) / 1e6, "loaded": (loaded - start) / 1e6}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    add_contender_arguments(parser, runs=20, warmup=2)
    parser.add_argument("--other-client", metavar="EXE",
                        help="another build of the client, run as a third contender in the same rounds "
                             "(a before-and-after comparison)")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    require("startup_bench.py", build, ["Tlvc", "startup_floor", "startup_watch"])

    work = args.work or tempfile.mkdtemp(prefix="tlv-startup-bench-")
    os.makedirs(work, exist_ok=True)
    sim, server, base = start_simulator(work)
    executables = {"client": os.path.join(build, "bin", "Tlvc")}
    if args.other_client:
        executables["other"] = os.path.abspath(args.other_client)
    clients = {name: program_dir(os.path.join(work, name), build, {"Tlvc": executable})
               for name, executable in executables.items()}
    env = contender_env()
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
        for round_index, name in turns(names, args.warmup + args.runs):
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
            stop_session(bus)   # with the services it started for the contenders
        server.shutdown()
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)

    print("start-up, %d runs each (medians, ms from process start; ratios to the floor):" % args.runs)
    others = [name for name in names if name != "floor"]
    print("  %-28s" % "" + "".join(" %9s %6s" % (name, "ratio") for name in others) + " %9s" % "floor")
    ratios = {}
    for figure, label in (("request", "page requested at simulator"), ("shown", "window shown (mapped)"),
                          ("loaded", "page loaded")):
        floor = median(results["floor"], figure)
        line = "  %-28s" % label
        for name in others:
            mine = median(results[name], figure)
            ratios[(name, figure)] = mine / floor
            line += " %9.1f %6.2f" % (mine, mine / floor)
        print(line + " %9.1f" % floor)
    met = ratios[("client", "shown")] <= TARGET
    print("target: client's window shown within %.1f times the floor's: %s" % (TARGET, "met" if met else "NOT met"))
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
