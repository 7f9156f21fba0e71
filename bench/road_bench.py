#!/usr/bin/env python3
"""Road benchmark: a player's road through the client against the least program that loads the
same pages in one window, both against the demo operator.

    xvfb-run -a -s "-screen 0 1280x1024x24" python3 bench/road_bench.py
        [--build DIR] [--runs N] [--warmup N] [--settle-ms N] [--hold-ms N] [--work DIR]
        [--no-bus] [--verbose]

Contenders, each run from a fresh process, the order turning round by round:
  start   build/bin/Tlvc, from a program directory of its own: process start to login window shown;
          the process is then ended (SIGTERM).
  client  build/bin/road_client from the same program directory: the client's own application
          object and launcher, walking the road from inside the process (sign-in through the
          login page's form, the hall, the update run, OpenGameWindow as the hall page calls it)
          and printing the moment of each step from the windows' own signals.
  floor   build/bin/road_floor: the toolkit, one window, one web view, loading the login page,
          the hall page and the game page (the address the client's game window loads, with the
          local resource server's port: tools/resource_server over the same program directory).

Before the rounds one client road fills the program directory's resource cache and the browser
caches; it is not counted. Every run gets an empty XDG_RUNTIME_DIR and XDG_DATA_HOME of its own;
XDG_CACHE_HOME and XDG_CONFIG_HOME stay, one pair for each contender, so every run finds the browser
cache warm, as a player's second start does.

Figures (medians; ratios to the floor):
  1 window shown   process start (just before it is started) to the login window (the floor's
                   window) shown by the display server (startup_watch hears the map notice)
  2 hall loaded    client: the login page's OnUserLoginSuccess reaching the launcher to the hall
                   view's load-finished; floor: asking for the hall page to its load-finished
  3 game loaded    client: OpenGameWindow to the game view's load-finished; the game window loads
                   its page one second after it is made, by its own rule, so the figure is also
                   given less that second; floor: asking for the game page to its load-finished
  4 memory         sampled every 100 ms while the game runs (from its load-finished to the end of
                   the hold): the peak of the sum over the contender and every process of its
                   session (the browser's web and network processes), in PSS
                   (/proc/PID/smaps_rollup) and resident; the contender's own process by its peak
                   resident size (VmHWM) and its peak PSS.
Targets: 1 to 3 within 1.2 times the floor, the peak PSS of all processes within 1.25 times the
floor's, the client's own process under 80 MB beyond the floor's. Nothing here runs in CI.
"""
import argparse
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from benchrun import (LOGIN_TITLE, Memory, add_contender_arguments, contender_env, end, median,
                      program_dir, require, run_env, shown_at, start_bus, start_demo_operator,
                      start_resource_server, start_watch, stop_resource_server, stop_session, turns)

FLOOR_TITLE = "road floor"
TIME_TARGET = 1.2
PSS_TARGET = 1.25
OWN_MEMORY_TARGET_MB = 80
# The game window loads its page this long after it is made.
GAME_PAGE_DELAY_MS = 1000
WAIT_SECONDS = 60
SAMPLE_SECONDS = 0.1


def read_lines(stream, lines):
    for line in stream:
        lines.put((line.strip(), time.monotonic_ns()))
    lines.put(None)


def run_once(kind, command, title, build, work, label, env_base):
    """One run; its figures as a dict (ms and kB), or exits with the reason."""
    private = os.path.join(work, "runs", label)
    env = run_env(env_base, private, os.path.join(work, "profiles", kind))
    watch = start_watch(build, title, WAIT_SECONDS)
    errors = open(os.path.join(private, "stderr.txt"), "w")
    start = time.monotonic_ns()
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=errors, text=True,
                               start_new_session=True)
    lines = queue.Queue()
    threading.Thread(target=read_lines, args=(process.stdout, lines), daemon=True).start()
    shown = shown_at(watch)

    steps = {}
    memory = Memory(process.pid)
    failure = None if shown is not None else "the window did not show"
    if kind != "start" and failure is None:
        deadline = time.monotonic() + 4 * WAIT_SECONDS
        while True:
            try:
                item = lines.get(timeout=SAMPLE_SECONDS)
            except queue.Empty:
                item = ""
            if item is None:
                break
            if item:
                name, _, value = item[0].partition(" ")
                if value.isdigit():
                    steps[name] = int(value)
            if "game-loaded" in steps and "done" not in steps:
                memory.sample()
            if "done" in steps:
                break
            if time.monotonic() > deadline:
                failure = "the road did not end"
                break
        if failure is None and "done" not in steps:
            failure = "the road stopped after %s" % (", ".join(steps) or "nothing")
        for page in ("login", "hall", "game"):
            # A page that failed (an error page) finishes loading without being committed.
            if failure is None and page + "-committed" not in steps:
                failure = "the %s page did not load" % page
    stray = stop_session(process)
    errors.close()
    if failure:
        sys.exit("%s (%s): %s; see %s" % (kind, label, failure, private))
    if stray:
        print("  %s (%s): killed processes left after the end: %s" % (kind, label, ", ".join(stray)))
    shutil.rmtree(private, ignore_errors=True)

    figures = {"shown": (shown - start) / 1e6}
    if kind == "start":
        return figures
    hall_from = steps["signed-in"] if kind == "client" else steps["hall-open"]
    figures.update({
        "login": (steps["login-loaded"] - start) / 1e6,
        "hall": (steps["hall-loaded"] - hall_from) / 1e6,
        "game": (steps["game-loaded"] - steps["game-open"]) / 1e6,
        "total_pss": memory.total_pss, "total_rss": memory.total_rss,
        "own_pss": memory.own_pss, "own_hwm": memory.own_hwm,
        "processes": sorted(set(memory.names.values())),
    })
    if kind == "client":
        figures["update"] = (steps["update-done"] - steps["hall-loaded"]) / 1e6
        figures["game_less_delay"] = figures["game"] - GAME_PAGE_DELAY_MS
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    add_contender_arguments(parser, runs=7, warmup=1)
    parser.add_argument("--settle-ms", type=int, default=2000,
                        help="pause after the login page and after the hall (a player's time)")
    parser.add_argument("--hold-ms", type=int, default=4000, help="time the game stays open")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    require("road_bench.py", build, ["Tlvc", "road_client", "road_floor", "startup_watch", "resource_server"])
    if not os.path.isdir(os.path.join(build, "demo-operator")):
        sys.exit("build the demo's resources first (target demo_resources)")

    work = os.path.abspath(args.work or tempfile.mkdtemp(prefix="tlv-road-bench-"))
    os.makedirs(work, exist_ok=True)
    # The client and the road driver, with a Config.ini as the demo has.
    program = program_dir(os.path.join(work, "program"), build, {
        name: os.path.join(build, "bin", name) for name in ("Tlvc", "road_client")})
    with open(os.path.join(program, "Config.ini"), "w") as f:
        f.write("[CONFIG]\nNAME=Talvane\n")
    env = contender_env()
    bus = resource_server = None
    operator, base = start_demo_operator(
        build, os.path.join(program, "urls.config"), os.path.join(work, "operator.port"),
        os.path.join(work, "operator.log"), ["--demo-edition", "1", "--watch-pid", str(os.getpid())])
    timing = ["--settle-ms", str(args.settle_ms), "--hold-ms", str(args.hold_ms)]
    results = {"start": [], "client": [], "floor": []}
    try:
        if not args.no_bus:
            bus, env["DBUS_SESSION_BUS_ADDRESS"] = start_bus()
        # The first road fills the resource cache (the update run fetches every file).
        run_once("client", [os.path.join(program, "road_client")] + timing, LOGIN_TITLE, build, work,
                 "fill", env)
        resource_server, resource_port = start_resource_server(build, program)
        for round_index, kind in turns(list(results), args.warmup + args.runs):
            if kind == "start":
                command, title = [os.path.join(program, "Tlvc")], LOGIN_TITLE
            elif kind == "client":
                command, title = [os.path.join(program, "road_client")] + timing, LOGIN_TITLE
            else:
                game = "%s/game.html?from=hall&client=1051&rpid=%d&ipid=127.0.0.1&v=%d" % (
                    base, resource_port, int(time.monotonic() * 1000) & 0x7FFFFFFF)
                command = [os.path.join(build, "bin", "road_floor"), base + "/mclient.html", base + "/",
                           game, "--title", FLOOR_TITLE] + timing
                title = FLOOR_TITLE
            figures = run_once(kind, command, title, build, work, "%s-%02d" % (kind, round_index), env)
            counted = round_index >= args.warmup
            if counted:
                results[kind].append(figures)
            if args.verbose:
                print("%s %-6s %s" % ("run " if counted else "warm", kind, "  ".join(
                    "%s %.0f" % (key, value) for key, value in figures.items()
                    if isinstance(value, (int, float)))), flush=True)
    finally:
        if resource_server:
            stop_resource_server(resource_server)
        if bus:
            stop_session(bus)  # with the services it started for the contenders
        end(operator)
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)

    client, floor, start = results["client"], results["floor"], results["start"]
    print("road, %d runs each (medians; ratio = client / floor):" % args.runs)
    print("  %-44s %9s %9s %6s" % ("", "client", "floor", "ratio"))
    ratios = {}

    def line(label, mine, theirs, unit, key=None):
        ratio = mine / theirs if theirs else float("nan")
        if key:
            ratios[key] = ratio
        print("  %-44s %7.1f%-2s %7.1f%-2s %6.2f" % (label, mine, unit, theirs, unit, ratio))

    line("1 process start to login window shown", median(start, "shown"), median(floor, "shown"), "ms", 1)
    line("  (the road driver's start to window shown)", median(client, "shown"), median(floor, "shown"), "ms")
    line("  process start to login page loaded", median(client, "login"), median(floor, "login"), "ms")
    line("2 sign-in to hall page loaded", median(client, "hall"), median(floor, "hall"), "ms", 2)
    print("    (hall page loaded to the update run's last stage: %.1f ms)" % median(client, "update"))
    line("3 OpenGameWindow to game page loaded", median(client, "game"), median(floor, "game"), "ms")
    line("  the same, less the game window's 1 s wait", median(client, "game_less_delay"),
         median(floor, "game"), "ms", 3)
    mb = 1024.0
    line("4 all processes, peak PSS", median(client, "total_pss") / mb, median(floor, "total_pss") / mb, "MB", 4)
    line("  all processes, peak resident", median(client, "total_rss") / mb, median(floor, "total_rss") / mb,
         "MB")
    line("  own process, peak resident (VmHWM)", median(client, "own_hwm") / mb, median(floor, "own_hwm") / mb,
         "MB")
    line("  own process, peak PSS", median(client, "own_pss") / mb, median(floor, "own_pss") / mb, "MB")
    print("  processes: client %s; floor %s" % (", ".join(client[-1]["processes"]),
                                                ", ".join(floor[-1]["processes"])))
    own_beyond = (median(client, "own_hwm") - median(floor, "own_hwm")) / mb
    met = True
    for step in (1, 2, 3):
        ok = ratios[step] <= TIME_TARGET
        met = met and ok
        print("target: step %d within %.1f times the floor: %s (%.2f)" % (step, TIME_TARGET, "met" if ok else
                                                                         "NOT met", ratios[step]))
    ok = ratios[4] <= PSS_TARGET
    met = met and ok
    print("target: all processes' peak PSS within %.2f times the floor's: %s (%.2f)" % (
        PSS_TARGET, "met" if ok else "NOT met", ratios[4]))
    ok = own_beyond < OWN_MEMORY_TARGET_MB
    met = met and ok
    print("target: own process under %d MB beyond the floor's: %s (%.1f MB)" % (
        OWN_MEMORY_TARGET_MB, "met" if ok else "NOT met", own_beyond))
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
