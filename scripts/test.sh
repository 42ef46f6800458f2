#!/usr/bin/env bash
# Sets everything up, builds and runs the whole test suite twice: a normal build and one
# under AddressSanitizer + UndefinedBehaviorSanitizer. Fails when any test fails or leaves files in
# the temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
run() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  # The suite runs in a temporary folder of its own and must leave it as it found it.
  local tmp status=0
  tmp=$(mktemp -d)
  TMPDIR=$tmp ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300 || status=$?
  if [ -n "$(ls -A "$tmp")" ]; then
    echo "the tests left files in the temporary folder:" >&2
    ls -A "$tmp" >&2
    status=1
  fi
  rm -rf "$tmp"
  return "$status"
}
run build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run build-asan -DCMAKE_BUILD_TYPE=Debug -DZV_SANITIZE=ON -DZV_BUILD_BENCH=OFF
