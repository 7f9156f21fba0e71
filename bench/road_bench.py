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
Targets: 1 to 3 within 1.5 times the floor; the client's own process under 80 MB beyond the
floor's. Nothing here runs in CI.
"""
import argparse
import os
import queue
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LOGIN_TITLE = "Talvane微端登录"
FLOOR_TITLE = "road floor"
TIME_TARGET = 1.5
OWN_MEMORY_TARGET_MB = 80
# The game window loads its page this long after it is made.
GAME_PAGE_DELAY_MS = 1000
WAIT_SECONDS = 60
SAMPLE_SECONDS = 0.1


def read_number(path, key):
    """The number of kB after `key` in a /proc file like status or smaps_rollup, or None."""
    try:
        with open(path) as f:
            for line in f:
                if line.startswith(key):
                    return int(line.split()[1])
    except (OSError, ValueError, IndexError):
        pass
    return None


def session_members(sid):
    """(pid, name) of the processes of session `sid` still there (zombies not counted)."""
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


class Memory:
    """Peaks of the contender's session, in kB."""

    def __init__(self, pid):
        self.pid = pid
        self.total_pss = 0
        self.total_rss = 0
        self.own_pss = 0
        self.own_hwm = 0
        self.names = {}

    def sample(self):
        pss = rss = 0
        for pid, name in session_members(self.pid):
            member_pss = read_number("/proc/%d/smaps_rollup" % pid, "Pss:") or 0
            member_rss = read_number("/proc/%d/status" % pid, "VmRSS:") or 0
            pss += member_pss
            rss += member_rss
            self.names[pid] = name
            if pid == self.pid:
                self.own_pss = max(self.own_pss, member_pss)
                self.own_hwm = max(self.own_hwm, read_number("/proc/%d/status" % pid, "VmHWM:") or 0)
        self.total_pss = max(self.total_pss, pss)
        self.total_rss = max(self.total_rss, rss)


def stop(process, sid):
    """Ends the contender (SIGTERM if it still runs) and waits for its session to empty. Returns
    the names of processes that stayed and had to be killed."""
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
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


def read_lines(stream, lines):
    for line in stream:
        lines.put((line.strip(), time.monotonic_ns()))
    lines.put(None)


def run_once(kind, command, title, build, work, label, env_base):
    """One run; its figures as a dict (ms and kB), or exits with the reason."""
    private = os.path.join(work, "runs", label)
    shutil.rmtree(private, ignore_errors=True)
    env = dict(env_base)
    for variable, folder in (("XDG_RUNTIME_DIR", os.path.join(private, "runtime")),
                             ("XDG_DATA_HOME", os.path.join(private, "data")),
                             ("XDG_CACHE_HOME", os.path.join(work, "profiles", kind, "cache")),
                             ("XDG_CONFIG_HOME", os.path.join(work, "profiles", kind, "config"))):
        os.makedirs(folder, exist_ok=True)
        env[variable] = folder
    os.chmod(env["XDG_RUNTIME_DIR"], 0o700)

    watch = subprocess.Popen([os.path.join(build, "bin", "startup_watch"), title, "--timeout-ms",
                              str(WAIT_SECONDS * 1000)], stdout=subprocess.PIPE, text=True)
    if watch.stdout.readline().strip() != "ready":
        watch.kill()
        sys.exit("startup_watch could not listen to the display")
    errors = open(os.path.join(private, "stderr.txt"), "w")
    start = time.monotonic_ns()
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=errors, text=True,
                               start_new_session=True)
    lines = queue.Queue()
    threading.Thread(target=read_lines, args=(process.stdout, lines), daemon=True).start()
    shown_line = watch.stdout.readline().split()
    watch.wait()
    shown = int(shown_line[1]) if len(shown_line) == 2 and shown_line[0] == "shown" else None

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
    stray = stop(process, process.pid)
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


def start_operator(build, work, program):
    """The demo operator on a free port of 127.0.0.1, writing its addresses into the program
    directory's urls.config; returns the process and its base address."""
    port_file = os.path.join(work, "operator.port")
    if os.path.exists(port_file):
        os.remove(port_file)   # a last run's
    log = open(os.path.join(work, "operator.log"), "w")
    operator = subprocess.Popen(
        [sys.executable, os.path.join(ROOT, "tools", "opsim", "opsim.py"), "--demo",
         os.path.join(build, "demo-operator"), "--demo-edition", "1", "--urls-config",
         os.path.join(program, "urls.config"), "--port-file", port_file, "--watch-pid", str(os.getpid())],
        stdout=subprocess.DEVNULL, stderr=log)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and operator.poll() is None:
        if os.path.exists(port_file) and open(port_file).read().strip():
            return operator, "http://127.0.0.1:%s" % open(port_file).read().strip()
        time.sleep(0.05)
    operator.kill()
    sys.exit("the demo operator did not start; see %s" % log.name)


def program_dir(work, build):
    """A program directory: the client and the road driver (copies: each finds its directory
    through its own path), the skin linked, a Config.ini as the demo has."""
    folder = os.path.join(work, "program")
    os.makedirs(folder, exist_ok=True)
    for program in ("Tlvc", "road_client"):
        shutil.copy2(os.path.join(build, "bin", program), os.path.join(folder, program))
    if not os.path.lexists(os.path.join(folder, "skin")):
        os.symlink(os.path.join(build, "bin", "skin"), os.path.join(folder, "skin"))
    with open(os.path.join(folder, "Config.ini"), "w") as f:
        f.write("[CONFIG]\nNAME=Talvane\n")
    return folder


def start_resource_server(build, program):
    server = subprocess.Popen([os.path.join(build, "bin", "resource_server"), program],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    port = server.stdout.readline().strip()
    if not port.isdigit():
        server.kill()
        sys.exit("the resource server did not start")
    return server, int(port)


def median(results, figure):
    return statistics.median(r[figure] for r in results)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--warmup", type=int, default=1, help="rounds run first and not counted")
    parser.add_argument("--settle-ms", type=int, default=2000,
                        help="pause after the login page and after the hall (a player's time)")
    parser.add_argument("--hold-ms", type=int, default=4000, help="time the game stays open")
    parser.add_argument("--work", default=None, help="folder for the run (a temporary one by default)")
    parser.add_argument("--no-bus", action="store_true", help="no session bus for the contenders")
    parser.add_argument("--verbose", action="store_true", help="print every run")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("needs a display: xvfb-run -a -s \"-screen 0 1280x1024x24\" python3 bench/road_bench.py")
    build = os.path.abspath(args.build)
    for program in ("Tlvc", "road_client", "road_floor", "startup_watch", "resource_server"):
        if not os.path.exists(os.path.join(build, "bin", program)):
            sys.exit("build the targets Tlvc, road_client, road_floor, startup_watch and resource_server "
                     "first (%s/bin)" % build)
    if not os.path.isdir(os.path.join(build, "demo-operator")):
        sys.exit("build the demo's resources first (target demo_resources)")

    work = os.path.abspath(args.work or tempfile.mkdtemp(prefix="tlv-road-bench-"))
    os.makedirs(work, exist_ok=True)
    program = program_dir(work, build)
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DBUS_SESSION"))}
    env["NO_AT_BRIDGE"] = "1"   # no accessibility bus is asked for, by any contender
    bus = resource_server = None
    operator, base = start_operator(build, work, program)
    timing = ["--settle-ms", str(args.settle_ms), "--hold-ms", str(args.hold_ms)]
    results = {"start": [], "client": [], "floor": []}
    try:
        if not args.no_bus:
            bus, env["DBUS_SESSION_BUS_ADDRESS"] = start_bus()
        # The first road fills the resource cache (the update run fetches every file).
        run_once("client", [os.path.join(program, "road_client")] + timing, LOGIN_TITLE, build, work,
                 "fill", env)
        resource_server, resource_port = start_resource_server(build, program)
        names = list(results)
        for round_index in range(args.warmup + args.runs):
            shift = round_index % len(names)
            for kind in names[shift:] + names[:shift]:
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
            resource_server.stdin.close()
            resource_server.wait()
        if bus:
            bus.terminate()
            bus.wait()
        operator.terminate()
        operator.wait()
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
    line("4 all processes, peak PSS", median(client, "total_pss") / mb, median(floor, "total_pss") / mb, "MB")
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
    ok = own_beyond < OWN_MEMORY_TARGET_MB
    met = met and ok
    print("target: own process under %d MB beyond the floor's: %s (%.1f MB)" % (
        OWN_MEMORY_TARGET_MB, "met" if ok else "NOT met", own_beyond))
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
