#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs the whole test suite twice: the normal
# build, then the tests again under the address and undefined-behaviour sanitizers.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

bash "$here/scripts/setup.sh"

bash "$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd "$here/build" && ctest --output-on-failure -j "$jobs" --timeout 600)

# The window build needs a GPU driver that the sanitizers cannot see into; the sanitizer run
# covers everything else.
bash "$here/scripts/build.sh" "$here/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DSKARM_SANITIZE=ON \
  -DSKARM_WINDOW=OFF -DSKARM_BENCHMARKS=OFF
(cd "$here/build-sanitize" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j "$jobs" --timeout 900)

# Every fuzz target for a short while, all at once, under the address sanitizer; longer runs:
# scripts/fuzz.sh SECONDS.
bash "$here/scripts/fuzz.sh" "${SKARM_FUZZ_SECONDS:-15}"
