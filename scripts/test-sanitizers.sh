#!/usr/bin/env bash
# Builds every program and test with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs every test there. Fails on any failing test, memory fault, leak of this
# program's own memory, or undefined behaviour, in the tests and in the programs they start.
#   bash scripts/test-sanitizers.sh [CTEST ARGS...]   e.g. -R ResourceManagerTest
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

# The same settings reach the programs that the build runs (skin generators, test discovery),
# the test programs and every program they start.
source scripts/sanitizer-env.sh
ASAN_OPTIONS="$ASAN_OPTIONS:strict_init_order=1"

start=$(date +%s)
mkdir -p build-asan
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTLV_SANITIZE=ON > build-asan/configure.log 2>&1 ||
  { cat build-asan/configure.log; exit 1; }
# Builds never run side by side: the machine has two cores.
flock "${TLV_BUILD_LOCK:-/tmp/tlv-build.lock}" cmake --build build-asan -j2
built=$(date +%s)

# Tests that open windows need an X server; Xvfb provides one on any machine.
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build-asan --output-on-failure -j2 --timeout 600 "$@" || status=$?
echo "Sanitizer build: $((built - start)) s, tests: $(($(date +%s) - built)) s"
exit $status
