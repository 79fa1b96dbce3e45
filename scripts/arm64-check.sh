#!/usr/bin/env bash
# Battles play the same on x86-64 and on arm64: scripts/arm64-check.sh [NATIVE_BUILD] [ARM64_BUILD]
#
# Builds the headless game for arm64 (scripts/build-arm64.sh), then records a battle in every
# mode with the native game, each with a player who moves (the stick or the keyboard axes) and
# taps the attack button, and re-runs every replay in the arm64 game under qemu-user; then the
# reverse: the same battles recorded by the arm64 game re-run in the native one. Both games
# must also come to the same final digest for the same battle. Exits 1 on any difference.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
native="${1:-$here/build}"
arm64="${2:-$here/build-arm64}"
start=$SECONDS

[ -x "$native/skarm" ] || {
  echo "arm64-check: $native/skarm is missing: build the native game first (scripts/build.sh)" >&2
  exit 1
}
command -v qemu-aarch64-static >/dev/null || {
  echo "arm64-check: qemu-aarch64-static is missing (scripts/setup.sh --test installs it)" >&2
  exit 1
}
bash "$here/scripts/build-arm64.sh" "$arm64"
built=$((SECONDS - start))

# The watch below sees a call only where it goes through the game's counter (--wrap), so no
# function of the program but the counters may call one of those names directly.
watched_names="$(grep -o 'WATCH[12](\(double\|float\), [a-z0-9]*)' "$here/tests/replay/libm_watch_names.h" |
  sed 's/.*, \([a-z0-9]*\))/\1/' | paste -sd'|')|sincos"
unwatched="$(aarch64-linux-gnu-objdump -d --no-show-raw-insn "$arm64/skarm" | awk -v names="^<($watched_names)>$" '
  /^[0-9a-f]+ <.*>:$/ { fn = $2; next }
  $2 ~ /^(bl|b)$/ && $4 ~ names && fn !~ /^<__wrap_/ { print fn " calls " $4 }' | sort -u)"
if [ -n "$unwatched" ]; then
  echo "arm64-check: calls of the C library's inexact math that bypass the watch:" >&2
  echo "$unwatched" >&2
  exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/skarm-arm64-XXXXXX")"
trap 'rm -rf "$work"' EXIT
run_native() { "$native/skarm" "$@"; }
run_arm64() { qemu-aarch64-static -L /usr/aarch64-linux-gnu "$arm64/skarm" "$@"; }

# A player's script: a visit to the menu, then the battle, where the player walks in a new
# direction every 40 frames, with the stick (a finger dragged from its centre) or with the
# keyboard axes, and between walks taps the attack button; after `frames` frames it leaves.
# Places are the battle interface's on the reference screen (bottom-left origin).
battle_script() { # scene frames uses-stick
  local scene="$1" frames="$2" stick="$3" i=0 dx dy
  local -a dirs=("1 0" "0.7 0.7" "0 1" "-0.7 0.7" "-1 0" "-0.7 -0.7" "0 -1" "0.7 -0.7")
  echo "load-scene MenuScene"
  echo "frames 30"
  echo "load-scene $scene"
  echo "frames 2"
  while [ $((i * 50)) -lt "$frames" ]; do
    read -r dx dy <<<"${dirs[$(((i * 3) % 8))]}"
    if [ "$stick" = 1 ]; then
      echo "touch down 280 260"
      echo "touch move $(awk "BEGIN{print 280 + $dx * 120}") $(awk "BEGIN{print 260 + $dy * 120}")"
      echo "frames 40"
      echo "touch up"
    else
      echo "axis Horizontal $dx"
      echo "axis Vertical $dy"
      echo "frames 40"
      echo "axis Horizontal 0"
      echo "axis Vertical 0"
    fi
    echo "touch down 1680 230"
    echo "frames 3"
    echo "touch up"
    echo "frames 7"
    i=$((i + 1))
  done
  echo "load-scene MenuScene"
  echo "frames 5"
}

# scene, fighter, 3D camera, frames, stick (1) or keyboard axes (0), seed
cases=(
  "CrystorScene tarko False 6000 1 7"
  "VarlaScene varla False 1500 0 11"
  "SkarmBallBeachScene quenna False 1500 1 5"
  "LastfallScene nilo True 6000 0 3"
)

record() { # runner name scene fighter camera frames stick seed -> the run's replay files, in order
  local runner="$1" name="$2" scene="$3" fighter="$4" camera="$5" frames="$6" stick="$7" seed="$8"
  local d="$work/$name"
  mkdir -p "$d/data" "$d/replays"
  battle_script "$scene" "$frames" "$stick" >"$d/script.txt"
  "$runner" store set --data "$d/data" SkarmerBattle "$fighter" >/dev/null
  "$runner" store set --data "$d/data" trophies 40 >/dev/null
  "$runner" store set --data "$d/data" 3DCAME "$camera" >/dev/null
  # No server listens there: the battle's reports fail at once, as offline.
  "$runner" --headless --data "$d/data" --seed "$seed" --server http://127.0.0.1:9 --record "$d/replays" \
    --script "$d/script.txt" >"$d/run.log" 2>&1 || {
    cat "$d/run.log" >&2
    echo "arm64-check: recording $name failed" >&2
    return 1
  }
  compgen -G "$d/replays/*.skrp" >/dev/null || {
    echo "arm64-check: $name wrote no replay" >&2
    return 1
  }
  # Named by the time they were played: their order is the run's.
  ls "$d/replays"/*.skrp
}

# The verify line's value of one field.
field() { sed -n "s/.*\"$1\":\"\{0,1\}\([^\",}]*\).*/\1/p"; }

# The re-runs are watched for calls of the C library's inexact math (exp, log, pow, the double
# sine family, ...; tests/replay/libm_watch_names.h): the arm64 game counts its own (linked in
# with --wrap, reported with SKARM_LIBM_WATCH set), the native one through the preloaded
# watcher of its build. Either prints `libm-call NAME COUNT` for a call the battle made.
watch_native="$native/tests/replay/libskarm_libm_watch.so"
watched_native() {
  if [ -f "$watch_native" ]; then LD_PRELOAD="$watch_native" "$native/skarm" "$@"; else "$native/skarm" "$@"; fi
}
watched_arm64() { SKARM_LIBM_WATCH=1 run_arm64 "$@"; }

failed=0
# verify runs in a command substitution, a subshell of its own: what it finds wrong is left as
# this file, since a variable set there is lost.
failed_mark="$work/failed"
verify() { # runner label file -> prints the final digest
  local runner="$1" label="$2" file="$3" line calls
  line="$("watched_${runner#run_}" verify "$file" 2>"$work/verify.err")" || true
  if [ "$(field matched <<<"$line")" != true ]; then
    echo "arm64-check: $label: $line" >&2
    cat "$work/verify.err" >&2
    touch "$failed_mark"
  fi
  calls="$(grep '^libm-call ' "$work/verify.err" || true)"
  if [ -n "$calls" ]; then
    echo "arm64-check: $label: the battle called the C library's inexact math: $(paste -sd' ' <<<"$calls")" >&2
    touch "$failed_mark"
  fi
  echo "$label: $(field outcome <<<"$line") $(field trophy_change <<<"$line") after $(field ticks <<<"$line") ticks," \
    "digest $(field final_digest <<<"$line"), matched $(field matched <<<"$line")" >&2
  field final_digest <<<"$line"
}

battles=0
for c in "${cases[@]}"; do
  read -r scene fighter camera frames stick seed <<<"$c"
  from_native="$(record run_native "native-$scene" "$scene" "$fighter" "$camera" "$frames" "$stick" "$seed")"
  from_arm64="$(record run_arm64 "arm64-$scene" "$scene" "$fighter" "$camera" "$frames" "$stick" "$seed")"
  # A battle lost before the script ends starts another: every battle of the run counts.
  a="" b=""
  for f in $from_native; do a+="$(verify run_arm64 "$scene recorded on x86-64, re-run on arm64" "$f") "; done
  for f in $from_arm64; do b+="$(verify run_native "$scene recorded on arm64, re-run on x86-64" "$f") "; done
  battles=$((battles + $(wc -w <<<"$from_native")))
  if [ "$a" != "$b" ]; then
    echo "arm64-check: $scene: the two recordings of one run end on different digests ($a; $b)" >&2
    failed=1
  fi
done
echo "arm64-check: arm64 build ${built} s, everything $((SECONDS - start)) s" >&2
[ -e "$failed_mark" ] && failed=1
if [ "$failed" != 0 ]; then
  echo "arm64-check: a battle plays differently on arm64" >&2
  exit 1
fi
echo "arm64-check: all $battles battles re-ran the same on both targets" >&2
