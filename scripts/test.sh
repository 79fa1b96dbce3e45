#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs the whole test suite twice: the normal
# build, then the tests again under the address and undefined-behaviour sanitizers.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${SKARM_JOBS:-$(nproc 2>/dev/null || echo 2)}"

bash "$here/scripts/setup.sh" --test
# The browser tests' npm packages, exactly as pinned (no browser download: Debian's chromium).
bash "$here/scripts/setup-browser-tests.sh"

# Layout first: it takes seconds, and a difference from .clang-format fails the run.
bash "$here/scripts/format.sh"
# No include goes up a layer (docs/architecture.md); the compiler sees the whole tree.
python3 "$here/scripts/check_layers.py" "$here"

# SKARM_TESTS is said each time: scripts/play.sh builds the same folder without the tests.
bash "$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKARM_TESTS=ON
# clang-tidy (.clang-tidy) over every source of that build: any finding fails the run.
LINT_WEB=0 bash "$here/scripts/lint.sh"
# The browser build into build-web/play, once, before the tests: the browser tests play it
# (its libraries are built once into a cache outside the build folders; docs/web-build.md).
bash "$here/scripts/build-web.sh"
# clang-tidy over the sources only the browser build compiles, through its compile database.
bash "$here/scripts/lint.sh" --web
# A test that fails gets one more try, so a moment of load on a shared machine cannot sink the
# run; one that fails twice fails it. Here a browser test without the browser build fails.
(cd "$here/build" && SKARM_REQUIRE_WEB_BUILD=1 ctest --output-on-failure -j "$jobs" --timeout 600 --repeat until-pass:2)
# A few kill-and-restart trials of the server on each store, and of the game's device store
# (scripts/trials.sh runs more).
bash "$here/scripts/trials.sh" 3 "$here/build"
# Battles recorded on x86-64 re-run the same in the headless game built for arm64 under
# qemu-user, and the reverse (its libraries are built once into a cache outside the build
# folders; docs/replays.md).
bash "$here/scripts/arm64-check.sh" "$here/build" "$here/build-arm64"

# The window build needs a GPU driver that the sanitizers cannot see into; the sanitizer run
# covers everything else.
bash "$here/scripts/build.sh" "$here/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DSKARM_SANITIZE=ON \
  -DSKARM_WINDOW=OFF -DSKARM_BENCHMARKS=OFF -DSKARM_TESTS=ON
(cd "$here/build-sanitize" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j "$jobs" --timeout 900 --repeat until-pass:2)

# Every fuzz target for a short while, all at once, under the address sanitizer; longer runs:
# scripts/fuzz.sh SECONDS.
bash "$here/scripts/fuzz.sh" "${SKARM_FUZZ_SECONDS:-15}"

# The server's reader pool and concurrency tests under the thread sanitizer, on SQLite and on
# PostgreSQL. Only the server's test program and the server it starts are built. Every process
# (the servers the tests start too) writes its race reports into one folder; any report fails.
tsan="$here/build-tsan"
cmake -S "$here" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKARM_TSAN=ON -DSKARM_WINDOW=OFF \
  -DSKARM_BENCHMARKS=OFF -DSKARM_TESTS=ON >/dev/null
ninja -C "$tsan" -j "$jobs" server_tests
rm -rf "$tsan/races" && mkdir -p "$tsan/races"
(cd "$tsan" && export TSAN_OPTIONS="log_path=$tsan/races/report second_deadlock_stack=1" &&
  ctest --output-on-failure -j "$jobs" --timeout 900 -L '^server_tests$' &&
  ctest --output-on-failure --timeout 900 -R '^server_tests_on_postgres$')
if compgen -G "$tsan/races/report*" >/dev/null; then
  cat "$tsan"/races/report* >&2
  echo "test: the thread sanitizer found data races in the server (reports in $tsan/races)" >&2
  exit 1
fi
