#!/usr/bin/env bash
# Sets up what is missing, builds, starts the game server on 127.0.0.1 with its database in
# ./local, and starts the game against it. Arguments go to the game (e.g. --headless --frames 600).
#
#   scripts/play.sh --web [--listen ADDRESS]
# builds the browser build instead and has the server serve it with a fresh database in
# ./local/web; open the address it prints in a browser. --listen ADDRESS (e.g. 0.0.0.0, or
# the machine's address on the local network) lets a phone on the same network reach it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=server_address.sh
. "$here/scripts/server_address.sh"

if [ "${1:-}" = "--web" ]; then
  shift
  exec bash "$here/scripts/play-web.sh" "$@"
fi

bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKARM_TESTS=OFF

mkdir -p "$here/local"
log="$here/local/server.log"
# The server must read the same settings file as the game (cipher key, checksum factor).
server_args=(--db "$here/local/server.sqlite3" --port 0)
args=("$@")
for i in "${!args[@]}"; do
  if [ "${args[$i]}" = "--settings" ] && [ $((i + 1)) -lt ${#args[@]} ]; then
    server_args+=(--settings "${args[$((i + 1))]}")
  fi
done
"$here/build/skarm-server" "${server_args[@]}" >"$log.out" 2>"$log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT

url="$(server_address "$server" "$log.out" "$log")" || exit 1
echo "game server at $url (log: $log)"
"$here/build/skarm" --server "$url" --data "$here/local/game" "$@"
