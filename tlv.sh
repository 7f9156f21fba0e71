#!/usr/bin/env bash
# One entry point for people and CI:
#   bash tlv.sh run [--operator URL_CONFIG] [ARGS...]
#                               install what is missing, build, start the client against the
#                               demo operator, or against an operator's urls.config
#                               (scripts/run-client.sh)
#   bash tlv.sh test            install what is missing, build, run every test: the suite, the
#                               desktop matrix (scripts/desktop-matrix.sh --ci), the same suite
#                               built with sanitizers (scripts/test-sanitizers.sh), then the
#                               fuzzers (scripts/run-fuzz.sh)
#   bash tlv.sh build           install what is missing, build
set -euo pipefail
cd "$(dirname "$0")"

command="${1:-run}"
[ $# -gt 0 ] && shift

bash scripts/install-deps.sh

build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > build.log 2>&1 || { cat build.log; exit 1; }
  # Builds never run side by side (this one, build-asan/, build-fuzz/): the machine has two cores.
  flock "${TLV_BUILD_LOCK:-/tmp/tlv-build.lock}" cmake --build build -j2
}

case "$command" in
  build)
    build
    ;;
  run)
    build
    exec bash scripts/run-client.sh "$@"
    ;;
  test)
    build
    # Tests that open windows need an X server; Xvfb provides one on any machine.
    xvfb-run -a -s "-screen 0 1280x1024x24" \
      ctest --test-dir build --output-on-failure -j2 --timeout 300
    # The client's road on the desktops players run, with pictures in build/desktop-matrix/. A
    # failed check fails the test command, after the sanitizer and fuzzer runs have had their say.
    matrix=0
    bash scripts/desktop-matrix.sh --ci || matrix=$?
    bash scripts/test-sanitizers.sh
    bash scripts/run-fuzz.sh
    exit "$matrix"
    ;;
  *)
    echo "usage: bash tlv.sh run [--operator URL_CONFIG] [ARGS...] | test | build" >&2
    exit 2
    ;;
esac
