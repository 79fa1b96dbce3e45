#!/usr/bin/env bash
# Fault trials: N times each, the server is killed with SIGKILL under write traffic and
# restarted, on SQLite and on PostgreSQL (where installed), and every answered change must
# still be there with the database's own checks clean. Then DEVICE_N times the headless game
# is killed during box openings and battles, and its store must open clean with every save it
# reported. Prints trials, losses and the time.
#   scripts/trials.sh [N] [BUILD_DIR] [DEVICE_N]   (DEVICE_N defaults to N)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
n="${1:-20}"
build="${2:-$here/build}"
device_n="${3:-$n}"
for program in "$build/tests/server/server_trials" "$build/tests/platform/store/device_trials"; do
  if [ ! -x "$program" ]; then
    echo "trials: $program is missing; build first (scripts/build.sh)" >&2
    exit 2
  fi
done
"$build/tests/server/server_trials" --trials "$n"
"$build/tests/platform/store/device_trials" --trials "$device_n"
