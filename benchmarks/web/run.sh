#!/usr/bin/env bash
# The browser build's benchmarks (see run.mjs): builds the native and the browser forms of the
# battle program and the browser build if needed, starts a game server with a scratch
# database, and prints every figure as a ratio measured in this run.
#   bash benchmarks/web/run.sh [RUNS] [PLAYS]   (RUNS fresh devices for the start-up figure, default
#                                              5; PLAYS of each battle, a frame its best, default 5)
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
# shellcheck source=scripts/web-env.sh
source "$here/scripts/web-env.sh"
jobs="${SKARM_JOBS:-$(nproc 2>/dev/null || echo 2)}"

bash "$here/scripts/build.sh" "$here/build" >/dev/null
ninja -C "$here/build" -j "$jobs" battle_frames skarm-server >/dev/null
[ -f "$here/build-web/play/skarm.wasm" ] || bash "$here/scripts/build-web.sh"
ninja -C "$here/build-web/cmake" -j "$jobs" battle_frames >/dev/null

scratch="$(mktemp -d)"
"$here/build/skarm-server" --db "$scratch/server.sqlite3" --port 0 >"$scratch/server.out" 2>"$scratch/server.log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true; rm -rf "$scratch"' EXIT
url=""
for _ in $(seq 1 100); do
  url="$(sed -n 's/^listening on \(http:[^ ]*\)$/\1/p' "$scratch/server.out" | head -n 1)"
  [ -n "$url" ] && break
  sleep 0.1
done
[ -n "$url" ] || { echo "web bench: the game server did not start" >&2; cat "$scratch/server.log" >&2; exit 1; }

node --experimental-websocket "$here/benchmarks/web/run.mjs" --native "$here/build/benchmarks/web/battle_frames" \
  --web-bench "$here/build-web/cmake/benchmarks/web" --play "$here/build-web/play" --server "$url" --runs "${1:-5}" --plays "${2:-5}"
