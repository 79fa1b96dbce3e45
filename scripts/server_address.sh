# Sourced by the play scripts: waits for a server started in the background to print the
# address it listens on. server_address PID OUT LOG prints the address, or says why not on
# stderr and returns 1.
server_address() {
  local pid="$1" out="$2" log="$3" url=""
  for _ in $(seq 1 100); do
    url="$(sed -n 's/^listening on \(http:[^ ]*\)$/\1/p' "$out" 2>/dev/null | head -n 1)"
    [ -n "$url" ] && { echo "$url"; return 0; }
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "the game server did not start; see $log" >&2
      return 1
    fi
    sleep 0.1
  done
  echo "the game server did not report its address; see $log" >&2
  return 1
}
