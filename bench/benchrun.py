"""What the benchmark scripts share: contenders started as leaders of process sessions of their own
and ended with every process they started, the display watch (startup_watch), a session bus,
program directories and run environments, memory peaks of a session, the servers they run on
127.0.0.1 (nginx, tools/resource_server, the demo operator) and medians. Nothing here runs in CI.
"""
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The client's login window.
LOGIN_TITLE = "Talvane微端登录"


def median(runs, figure):
    """The median of `figure` over runs given as dicts of figures."""
    return statistics.median(run[figure] for run in runs)


def add_contender_arguments(parser, runs, warmup):
    """The arguments of a benchmark whose contenders take turns under a display."""
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=runs)
    parser.add_argument("--warmup", type=int, default=warmup, help="rounds run first and not counted")
    parser.add_argument("--work", default=None, help="folder for the run (a temporary one by default)")
    parser.add_argument("--no-bus", action="store_true", help="no session bus for the contenders")
    parser.add_argument("--verbose", action="store_true", help="print every run")


def require(script, build, programs):
    """Exits unless there is a display and `build` holds `programs`."""
    if not os.environ.get("DISPLAY"):
        sys.exit("needs a display: xvfb-run -a -s \"-screen 0 1280x1024x24\" python3 bench/%s" % script)
    for program in programs:
        if not os.path.exists(os.path.join(build, "bin", program)):
            sys.exit("build the targets %s and %s first (%s/bin)" % (", ".join(programs[:-1]), programs[-1], build))


def turns(names, rounds):
    """(round, name) for `rounds` rounds of `names`: each name takes each place in the order in turn,
    so that none always meets the machine in the state the one before it leaves."""
    for round_index in range(rounds):
        shift = round_index % len(names)
        for name in names[shift:] + names[:shift]:
            yield round_index, name


# Processes and sessions.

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


def end(process, sig=signal.SIGTERM, timeout=10):
    """Sends `sig` to a process that still runs and waits for it; kills it after `timeout` seconds.
    Answers whether it had to be killed."""
    if process.poll() is None:
        process.send_signal(sig)
    try:
        process.wait(timeout=timeout)
        return False
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return True


def stop_session(process):
    """SIGTERM to a process started as the leader of a session of its own (a contender, the bus),
    then waits for the session to empty: the processes it started (the browser's helpers, the bus's
    services) end with it. Returns the names of those that stayed and had to be killed."""
    killed = [os.path.basename(str(process.args[0]))] if end(process) else []
    deadline = time.monotonic() + 5
    while session_members(process.pid) and time.monotonic() < deadline:
        time.sleep(0.02)
    stray = session_members(process.pid)
    for pid, _ in stray:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    return killed + [name for _, name in stray]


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


def contender_env():
    """This process's environment without its desktop session (the XDG folders, the bus), and with
    NO_AT_BRIDGE=1: no accessibility bus is asked for, by any contender."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DBUS_SESSION"))}
    env["NO_AT_BRIDGE"] = "1"
    return env


def run_env(env_base, private, kept=None):
    """`env_base` with XDG_RUNTIME_DIR and XDG_DATA_HOME new and empty in `private` (made afresh),
    XDG_CACHE_HOME and XDG_CONFIG_HOME in `kept` (kept from run to run), or also new in `private`."""
    shutil.rmtree(private, ignore_errors=True)
    env = dict(env_base)
    for variable, sub, parent in (("XDG_RUNTIME_DIR", "runtime", private), ("XDG_DATA_HOME", "data", private),
                                  ("XDG_CACHE_HOME", "cache", kept or private),
                                  ("XDG_CONFIG_HOME", "config", kept or private)):
        env[variable] = os.path.join(parent, sub)
        os.makedirs(env[variable], exist_ok=True)
    os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
    return env


def program_dir(folder, build, copies):
    """A program directory made afresh in `folder`, as the client is installed: copies of the
    executables, {name: source} (each finds its directory through its own path, /proc/self/exe,
    which names the target of a link), and the skin linked."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, source in copies.items():
        shutil.copy2(source, os.path.join(folder, name))
    os.symlink(os.path.join(build, "bin", "skin"), os.path.join(folder, "skin"))
    return folder


# The display.

def start_watch(build, title, timeout_seconds):
    """startup_watch for a window titled `title`, once it listens: a contender started after this
    returns cannot show its window unheard."""
    watch = subprocess.Popen([os.path.join(build, "bin", "startup_watch"), title, "--timeout-ms",
                              str(timeout_seconds * 1000)], stdout=subprocess.PIPE, text=True)
    if watch.stdout.readline().strip() != "ready":
        watch.kill()
        sys.exit("startup_watch could not listen to the display")
    return watch


def shown_at(watch):
    """The monotonic time in ns at which the watched window showed; None when it did not in time."""
    shown_line = watch.stdout.readline().split()
    watch.wait()
    return int(shown_line[1]) if len(shown_line) == 2 and shown_line[0] == "shown" else None


# Memory.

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


class Memory:
    """Peaks of a session whose leader is `pid`, in kB: the sum over its processes in PSS
    (smaps_rollup) and resident, and the leader's own peak resident size (VmHWM) and PSS."""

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


# Servers on 127.0.0.1.

def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_listening(port, timeout=10.0):
    """Whether something listens on `port` within `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5):
                return True
        except OSError:
            time.sleep(0.05)
    return False


def write_nginx_conf(folder, listens, root, directives):
    """nginx's configuration in `folder`, which also takes its logs and temporary files: one
    worker, in the foreground, access log off, sendfile, keep-alive, a server serving `root` on
    each of `listens` (what follows "listen"); `directives` adds to the http block. Returns its
    path."""
    os.makedirs(os.path.join(folder, "tmp"), exist_ok=True)
    conf = os.path.join(folder, "nginx.conf")
    user = "user root;\n" if os.geteuid() == 0 else ""
    temp = "".join("  %s_temp_path %s/tmp;\n" % (kind, folder)
                   for kind in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
    servers = "".join("  server {\n    listen %s;\n    root %s;\n  }\n" % (listen, root) for listen in listens)
    with open(conf, "w") as f:
        f.write("%sworker_processes 1;\ndaemon off;\npid %s/nginx.pid;\nerror_log %s/error.log;\n"
                "events { worker_connections 1024; }\n"
                "http {\n  access_log off;\n  sendfile on;\n  keepalive_timeout 65;\n%s%s%s}\n"
                % (user, folder, folder, temp, "".join("  %s\n" % d for d in directives), servers))
    return conf


def start_nginx(folder, root, port, directives, prefix=()):
    """Debian's nginx serving `root` on 127.0.0.1:`port` (write_nginx_conf); `prefix` goes before
    the command (taskset)."""
    conf = write_nginx_conf(folder, ["127.0.0.1:%d" % port], root, directives)
    process = subprocess.Popen([*prefix, "nginx", "-c", conf, "-p", folder], stderr=subprocess.DEVNULL)
    if not wait_listening(port):
        process.kill()
        sys.exit("nginx did not start; see %s/error.log" % folder)
    return process


def start_resource_server(build, program, prefix=()):
    """tools/resource_server over the program directory `program`; returns it and its port."""
    server = subprocess.Popen([*prefix, os.path.join(build, "bin", "resource_server"), program],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    port = server.stdout.readline().strip()
    if not port.isdigit() or not wait_listening(int(port)):
        server.kill()
        sys.exit("the resource server did not start (it printed %r)" % port)
    return server, int(port)


def stop_resource_server(server):
    """The resource server ends when its input does."""
    server.stdin.close()
    server.wait(timeout=10)


def start_demo_operator(build, urls_config, port_file, log_path=None, extra=()):
    """The demo operator (tools/opsim --demo over the build's demo-operator resources) on a free
    port of 127.0.0.1, writing its addresses into `urls_config`; returns it and its base address."""
    if os.path.exists(port_file):
        os.remove(port_file)  # a last run's
    log = open(log_path, "w") if log_path else subprocess.DEVNULL
    operator = subprocess.Popen(
        [sys.executable, os.path.join(ROOT, "tools", "opsim", "opsim.py"), "--demo",
         os.path.join(build, "demo-operator"), "--urls-config", urls_config, "--port-file", port_file, *extra],
        stdout=subprocess.DEVNULL, stderr=log)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and operator.poll() is None:
        if os.path.exists(port_file):
            with open(port_file) as f:
                port = f.read().strip()
            if port:
                return operator, "http://127.0.0.1:%s" % port
        time.sleep(0.05)
    operator.kill()
    sys.exit("the demo operator did not start" + ("; see %s" % log_path if log_path else ""))
