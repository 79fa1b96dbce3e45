#!/usr/bin/env bash
# scripts/play.sh --web [--listen ADDRESS]: the browser build, served by the game server.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=server_address.sh
. "$here/scripts/server_address.sh"

listen=127.0.0.1
while [ $# -gt 0 ]; do
  case "$1" in
    --listen)
      [ $# -ge 2 ] || { echo "play: --listen needs an address (e.g. 0.0.0.0)" >&2; exit 2; }
      listen="$2"
      shift 2
      ;;
    --listen=*) listen="${1#--listen=}"; shift ;;
    -h | --help)
      sed -n '5,8p' "$here/scripts/play.sh" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *) echo "play: unknown option for --web: $1 (only --listen ADDRESS)" >&2; exit 2 ;;
  esac
done

bash "$here/scripts/setup.sh" --web
bash "$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKARM_TESTS=OFF
bash "$here/scripts/build-web.sh"

# A fresh database every time: the browser's own store is the device, and an account it
# made against an older database would only be refused.
local_dir="$here/local/web"
mkdir -p "$local_dir"
rm -f "$local_dir"/server.sqlite3*
log="$local_dir/server.log"
"$here/build/skarm-server" --db "$local_dir/server.sqlite3" --bind "$listen" --port 0 \
  --web-root "$here/build-web/play" >"$log.out" 2>"$log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT INT TERM

url="$(server_address "$server" "$log.out" "$log")" || exit 1
port="${url##*:}"
port="${port%%/*}"

case "$listen" in
  127.* | localhost | ::1 | "[::1]")
    echo "play: http://127.0.0.1:$port/play/"
    ;;
  *)
    cat >&2 <<WARN
play: WARNING: the game server listens on $listen, so every machine that can reach this one
      there can use it: plain HTTP (nothing is encrypted), a test database, no operator set up.
      Use it only on a network you trust, and stop it (Ctrl-C) when you are done.
WARN
    if [ "$listen" = "0.0.0.0" ] || [ "$listen" = "::" ]; then
      for address in $(hostname -I 2>/dev/null); do
        case "$address" in *:*) echo "play: http://[$address]:$port/play/" ;; *) echo "play: http://$address:$port/play/" ;; esac
      done
      echo "play: http://127.0.0.1:$port/play/ (this machine)"
    else
      echo "play: http://$listen:$port/play/"
    fi
    ;;
esac
echo "play: server log in $log; Ctrl-C stops it"
wait "$server"
