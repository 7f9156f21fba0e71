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
# Full stacks for every allocation (fast_unwind_on_malloc=0): the fast unwinder stops in the first
# library built without frame pointers, and a leak of GTK's seen only as far as g_malloc could be
# neither told apart from one of ours nor matched to the library that made it.
export ASAN_OPTIONS="detect_leaks=1:strict_init_order=1:fast_unwind_on_malloc=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Third-party GUI libraries keep caches until exit; see the file for what is left out.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
symbolizer=$(command -v llvm-symbolizer || command -v llvm-symbolizer-14 || true)
if [ -n "$symbolizer" ]; then
  export ASAN_SYMBOLIZER_PATH="$symbolizer"
fi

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
