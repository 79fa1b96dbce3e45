#!/usr/bin/env bash
# Fault trials: N times each, the server is killed with SIGKILL under write traffic and
# restarted, on SQLite and on PostgreSQL (where installed), and every answered change must
# still be there with the database's own checks clean. Prints trials, losses and the time.
#   scripts/trials.sh [N] [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
n="${1:-20}"
build="${2:-$here/build}"
if [ ! -x "$build/tests/server/server_trials" ]; then
  echo "trials: $build/tests/server/server_trials is missing; build first (scripts/build.sh)" >&2
  exit 2
fi
"$build/tests/server/server_trials" --trials "$n"
