#!/usr/bin/env bash
# Starts the client, built in build/, from a program directory of its own (the client reads
# urls.config, Config.ini and its cache beside its executable):
#
#   scripts/run-client.sh [ARGS...]
#       the demo: starts the demo operator (tools/opsim/opsim.py --demo) on 127.0.0.1 at a free
#       port, which writes its addresses into build/demo/urls.config; then build/demo/Tlvc; the
#       operator stops when the client exits. The edition of the demo's resources that the hall
#       last published (build/demo/demo-edition) is published again; TLV_DEMO_EDITION=N publishes
#       edition N instead. The operator's errors go to build/demo/operator.log.
#   scripts/run-client.sh --operator URL_CONFIG [ARGS...]
#       build/operator/Tlvc with the [URLS] section of URL_CONFIG, copied in at every start (of
#       the copy's other lines only the client's own settings stay); URL_CONFIG itself is only
#       read. A URL_CONFIG unfit to run against (no [URLS], no loginurl, an address that is no
#       http or https address: tools/opsim/demo/urls_config.py) is refused before anything
#       starts, with one line naming the problem and status 2.
#
# ARGS go to Tlvc. `bash tlv.sh run` builds first and then runs this.
#
# TLV_BUILD_DIR=DIR takes the programs from DIR/bin and the demo's generated resources from
# DIR/demo-operator instead of build/, and keeps the program directories in DIR: a copy of a
# build runs there while build/ is being rebuilt, without ever starting a half-written program.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${TLV_BUILD_DIR:-build}"
usage="usage: bash tlv.sh run [--operator URL_CONFIG] [ARGS...]"
operator_config=""
if [ "${1:-}" = "--operator" ]; then
  [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
  operator_config="$2"
  shift 2
  [ -f "$operator_config" ] || { echo "tlv.sh run: $operator_config is no file" >&2; exit 2; }
  # Checked before anything else, the built client included: a bad file is the first thing to
  # hear about. A refusal ends this script (set -e) with the checker's status, 2.
  python3 tools/opsim/demo/urls_config.py --from "$operator_config"
fi
[ -x "$build/bin/Tlvc" ] || { echo "tlv.sh run: $build/bin/Tlvc is not built" >&2; exit 1; }

# A program directory: the client and its skin, and a Config.ini when it has none.
prepare() {
  local dir="$1"
  mkdir -p "$dir"
  # A second name of the same file, not a symbolic link: the client finds its directory through
  # its own path, which a symbolic link would lead back to build/bin/.
  rm -f "$dir/Tlvc"
  ln "$build/bin/Tlvc" "$dir/Tlvc" 2>/dev/null || cp "$build/bin/Tlvc" "$dir/Tlvc"
  ln -sfn ../bin/skin "$dir/skin"
  [ -e "$dir/Config.ini" ] || printf '[CONFIG]\nNAME=Talvane\n' > "$dir/Config.ini"
}

if [ -n "$operator_config" ]; then
  dir="$build/operator"
  prepare "$dir"
  python3 tools/opsim/demo/urls_config.py --from "$operator_config" --into "$dir/urls.config"
  exec "$dir/Tlvc" "$@"
fi

dir="$build/demo"
prepare "$dir"
port_file="$dir/operator.port"
rm -f "$port_file"
python3 tools/opsim/opsim.py --demo "$build/demo-operator" --demo-edition-file "$dir/demo-edition" \
  ${TLV_DEMO_EDITION:+--demo-edition "$TLV_DEMO_EDITION"} \
  --urls-config "$dir/urls.config" --port-file "$port_file" --watch-pid $$ \
  2> "$dir/operator.log" &
operator=$!
trap 'kill "$operator" 2> /dev/null || true; wait "$operator" 2> /dev/null || true' EXIT

# The port file appears once the operator listens and has written urls.config.
for _ in $(seq 100); do
  [ -s "$port_file" ] && break
  kill -0 "$operator" 2> /dev/null || break
  sleep 0.1
done
if [ ! -s "$port_file" ]; then
  echo "tlv.sh run: the demo operator did not start:" >&2
  cat "$dir/operator.log" >&2
  exit 1
fi
port=$(cat "$port_file")
echo "Demo operator: http://127.0.0.1:$port/ (the requests it got: http://127.0.0.1:$port/__sim/requests)"

set +e
"$dir/Tlvc" "$@"
status=$?
exit $status
