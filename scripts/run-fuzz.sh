#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs each for a bounded time, starting from a scratch copy of its seeds in
# fuzz/corpus/NAME/ (the repository is never written). Fails on any crash, leak, undefined
# behaviour, time-out or memory blow-up, and names the input that caused it.
#   bash scripts/run-fuzz.sh [TARGET...]          every target when none is named
#   TLV_FUZZ_SECONDS=300 bash scripts/run-fuzz.sh  longer runs (default 30 s a target)
#   TLV_FUZZ_JOBS=1 bash scripts/run-fuzz.sh       one target at a time (default two)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
seconds="${TLV_FUZZ_SECONDS:-30}"

source scripts/sanitizer-env.sh

start=$(date +%s)
mkdir -p build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTLV_FUZZ=ON \
  -DBUILD_TESTING=OFF > build-fuzz/configure.log 2>&1 || { cat build-fuzz/configure.log; exit 1; }
# Builds never run side by side: the machine has two cores.
flock "${TLV_BUILD_LOCK:-/tmp/tlv-build.lock}" cmake --build build-fuzz --target fuzz -j2
built=$(date +%s)

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    targets+=("$name")
  done
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# One target's run; its report goes to $scratch/NAME/report, its status to $scratch/NAME/failed.
fuzz_one() {
  local name="$1"
  local program="$root/build-fuzz/fuzz/$name"
  local corpus="$scratch/$name/corpus"
  local artifacts="$root/build-fuzz/artifacts/$name"
  local log="$root/build-fuzz/logs/$name.log"
  local report="$scratch/$name/report"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  if [ -d "fuzz/corpus/$name" ]; then
    cp -R "fuzz/corpus/$name/." "$corpus/"
  fi
  # From a directory of its own, so that relative names in the inputs stay inside the scratch.
  if (cd "$scratch/$name" && "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "$corpus" < /dev/null > "$log" 2>&1); then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz $name: no fault in $runs inputs" > "$report"
  else
    touch "$scratch/$name/failed"
    {
      echo "fuzz $name: FAILED (full log: $log)"
      grep -v '^#[0-9]' "$log" | tail -n 60
      echo "fuzz $name: the input that failed:"
      grep -o 'Test unit written to .*' "$log" | sed 's/^Test unit written to /  /' || echo "  (none written)"
    } > "$report"
  fi
}

# Two targets at a time, one a core; each still gets its full time. Reports follow in name order.
running=0
for name in "${targets[@]}"; do
  fuzz_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "${TLV_FUZZ_JOBS:-2}" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait
failed=()
for name in "${targets[@]}"; do
  cat "$scratch/$name/report"
  if [ -e "$scratch/$name/failed" ]; then
    failed+=("$name")
  fi
done

echo "Fuzz build: $((built - start)) s, fuzzing: $(($(date +%s) - built)) s"
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzz targets that failed: ${failed[*]}"
  exit 1
fi
