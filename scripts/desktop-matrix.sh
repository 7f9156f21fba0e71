#!/usr/bin/env bash
# The desktop matrix: takes the client's road (login, sign-in by keyboard, launcher and its account
# menu, the game window, exit) on several desktops and checks from pictures and window geometry
# that every frame is one window, centred, with its menus beside their items, and that GTK printed
# nothing critical on the way:
#
#   bash scripts/desktop-matrix.sh [--desktops a,b,c,d,e] [--ci] [--out DIR]
#
#   a  Xvfb alone (1366x768x24)             d  weston's headless back-end, Wayland (no input:
#   b  Xvfb with openbox                       the demo operator signs in and starts the game)
#   c  Xvfb with xcompmgr -c                e  Xvfb 2732x1536x24 with GDK_SCALE=2
#
# --ci takes a,b,d,e. One line per check (PASS, FAIL or SKIP, desktop, step, what); the exit status
# is 1 when any check failed. Pictures of every step go to DIR/<desktop>/<nn>-<step>.png (DIR is
# build/desktop-matrix unless given), logs to DIR/<desktop>/logs/, and DIR/index.html and
# DIR/README.txt list them with the results. The client comes from $TLV_BUILD_DIR (default build/),
# started through scripts/run-client.sh; scripts/desktop_matrix.py does the work.
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 scripts/desktop_matrix.py "$@"
