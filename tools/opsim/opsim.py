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

Modules (beside this file; each says more):
    simcore.py      the Simulator, the Handler of each connection, the Server, the fault table,
                    the request log, the connection counter, the Endpoint base and the control
                    API under /__sim/ (its calls and the faults are listed there)
    simservices.py  the operator's services: ResourceHost (every path no other endpoint takes,
                    from --root), ReportService (/mc_log, /mc_rea), VersionService (/mc_version),
                    UpgradeProgram (/mc_upgrade/), PlatformPage (/kxmain), NoticeService (/mc_msg)
    simpages.py     TestPages: the browser view's test pages under /pages/, from the files in
                    pages/
    demo/           the demo operator, with --demo
Adding a service is one Endpoint subclass and one `sim.register(...)` line in build_simulator().
This module also offers the names that importers use (Server, RequestLog, LOGIN_PAGE, ...) and
that the demo operator takes as its `api`.
"""

import argparse
import os
import signal
import sys
import threading

# Started with -I (isolated, as the tests start it) Python leaves even this file's directory off the
# module path: the simulator's own modules beside it are found through this line all the same.
HERE = os.path.dirname(os.path.abspath(__file__))
if HERE not in sys.path:
    sys.path.insert(0, HERE)

from simcore import (CONTROL_PREFIX, HTML, JSON, ControlApi, RequestLog, Response, Server, Simulator,
                     html_page, json_reply, not_found)
from simpages import LOGIN_PAGE, TestPages
from simservices import (UPGRADE_PATH, NoticeService, PlatformPage, ReportService, ResourceHost, UpgradeProgram,
                         VersionService, signed_account)

# What importers use (the benchmarks) and the demo operator's `api`, which is this module.
__all__ = ["HTML", "JSON", "LOGIN_PAGE", "RequestLog", "Response", "Server", "build_simulator", "html_page",
           "json_reply", "main", "not_found", "signed_account"]


def build_simulator(args):
    sim = Simulator()
    sim.register(CONTROL_PREFIX, ControlApi(sim))
    sim.register("/mc_log", ReportService())
    sim.register("/mc_rea", ReportService())
    sim.version = VersionService()
    sim.register("/mc_version", sim.version)
    sim.upgrade = UpgradeProgram()
    sim.register(UPGRADE_PATH, sim.upgrade)
    sim.register("/kxmain", PlatformPage())
    sim.notices = NoticeService()
    sim.register("/mc_msg", sim.notices)
    sim.register("/pages/", TestPages())
    if args.root:
        sim.set_default(ResourceHost(args.root))
    if getattr(args, "demo", None):
        # The demo operator (tools/opsim/demo): pages, game and resource host at paths of its own.
        sys.path.insert(0, os.path.join(HERE, "demo"))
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
