#!/usr/bin/env python3
"""Binds an abstract local socket name as another user, as anyone on a machine can, so that the
single-instance port can be tried against a squatter.

    port_squatter.py ABSTRACT_NAME READY_FILE accept|stall

Opens READY_FILE first, then becomes user and group 65534, binds and listens on the abstract
name, writes "ready" to READY_FILE and stays until its parent has gone or it is stopped. With
"accept" it takes every connection and closes it; with "stall" it never accepts, so its queue
fills. Exit codes: 2 bad arguments, 5 the user cannot be changed (not run as root), 6 the name
is taken.
"""

import os
import select
import socket
import sys


def main(argv):
    if len(argv) != 3 or argv[2] not in ("accept", "stall"):
        return 2
    name, ready_path, mode = argv
    ready = open(ready_path, "w")
    parent = os.getppid()
    try:
        os.setgroups([])
        os.setgid(65534)
        os.setuid(65534)
    except OSError:
        return 5
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        listener.bind(b"\0" + os.fsencode(name))
    except OSError:
        return 6
    listener.listen(0 if mode == "stall" else 16)
    ready.write("ready\n")
    ready.close()
    while os.getppid() == parent:
        readable, _, _ = select.select([listener] if mode == "accept" else [], [], [], 0.05)
        if readable:
            connection, _ = listener.accept()
            connection.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
