#!/usr/bin/env bash
# Fails when a C++ file of the repository differs from what clang-format makes of it.
#   bash scripts/check-format.sh        check
#   bash scripts/check-format.sh --fix  format in place
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
else
  clang-format --dry-run --Werror "${files[@]}"
  echo "Formatting: ${#files[@]} files match .clang-format"
fi
