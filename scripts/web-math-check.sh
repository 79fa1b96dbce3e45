#!/usr/bin/env bash
# The browser build's battle calls none of the C library's inexact math:
#   scripts/web-math-check.sh [BUILD_WEB_DIR]   (default build-web; run after scripts/build-web.sh)
#
# The WebAssembly links its C library statically, so which function a name reaches is decided
# at link time, and the link map (skarm.js.linkmap, written by every link of the browser build:
# cmake/web_link_map.sh) lists every function the program kept and the file it came from.
#  1. The float sine family (sinf ... atan2f) that the program keeps must be the game's own
#     (platform/engine/det_math.cpp), not the C library's; sinf and cosf, which the collision
#     library calls, must be there.
#  2. Every other watched function (tests/replay/libm_watch_names.h: exp, log, pow, the double
#     sine family, ...) that the program keeps is followed back through its direct callers
#     and address-takers among the kept functions, through the C libraries (libc, libc++,
#     compiler-rt) up to the first caller outside them. Such a caller in the battle's code
#     (the collision library, or our battle, physics, engine, scene, core, replay or app
#     code) fails the check; the others (SDL's and SQLite's own math wrappers) are printed.
# Exits 0 when both hold, 1 otherwise.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$here/build-web}"
map="$out/cmake/skarm.js.linkmap"
[ -f "$map" ] || {
  echo "web-math-check: $map is missing: build the browser build first (scripts/build-web.sh)" >&2
  exit 1
}
objdump="$(command -v llvm-objdump || command -v llvm-objdump-14 || true)"
[ -n "$objdump" ] || {
  echo "web-math-check: llvm-objdump is missing (Debian's llvm package, which emscripten needs)" >&2
  exit 1
}
names="$here/tests/replay/libm_watch_names.h"
ours="$(grep -o 'WATCH_OURS[12](float, [a-z0-9]*)' "$names" | sed 's/.*, \([a-z0-9]*\))/\1/' | paste -sd' ')"
watched="$(grep -o 'WATCH[12](\(double\|float\), [a-z0-9]*)' "$names" | sed 's/.*, \([a-z0-9]*\))/\1/' | paste -sd' ') sincos"
if [ -z "$ours" ] || [ -z "$watched" ]; then
  echo "web-math-check: no names read from $names" >&2
  exit 1
fi
filt="$(command -v llvm-cxxfilt || command -v c++filt || echo cat)"
demangle() { "$filt" <<<"$1"; }
work="$(mktemp -d "${TMPDIR:-/tmp}/skarm-web-math-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The kept functions: "INPUT<TAB>SYMBOL", INPUT an object or ARCHIVE(MEMBER), as the map names them.
awk 'NF == 4 && $4 ~ /:\(.*\)$/ { s = $4; i = index(s, ":("); print substr(s, 1, i - 1) "\t" substr(s, i + 2, length(s) - i - 2) }' \
  "$map" | sort -u >"$work/kept"
[ -s "$work/kept" ] || {
  echo "web-math-check: no functions read from $map" >&2
  exit 1
}

failed=0
# 1. The float sine family.
for name in $ours; do
  from="$(awk -F'\t' -v n="$name" '$2 == n { print $1 }' "$work/kept")"
  if [ -z "$from" ]; then
    case "$name" in
      sinf | cosf)
        echo "web-math-check: $name is not in the program at all; the collision library's calls of it went elsewhere" >&2
        failed=1
        ;;
    esac
    continue
  fi
  case "$from" in
    *"(det_math.cpp.o)") echo "web-math-check: $name is the game's own ($from)" >&2 ;;
    *)
      echo "web-math-check: $name comes from $from, not from the game's det_math" >&2
      failed=1
      ;;
  esac
done

# 2. Who reaches the rest. The edges: "INPUT<TAB>FUNCTION<TAB>SYMBOL" for every call of a
# function and every use of a function's address (relocations) in the link's inputs.
cut -f1 "$work/kept" | sed 's/(\([^()]*\))$//' | sort -u >"$work/inputs"
(cd "$out/cmake" && while read -r input; do
  if [ -f "$input" ]; then "$objdump" -dr --no-show-raw-insn "$input" 2>/dev/null || true; fi
done <"$work/inputs") | awk '
  /file format wasm/ { obj = $1; sub(/:$/, "", obj); next }
  /^[0-9a-f]+ <.*>:$/ { fn = $2; gsub(/[<>:]/, "", fn); next }
  /R_WASM_(FUNCTION_INDEX|TABLE_INDEX)/ { s = $NF; sub(/\+[0-9]+$/, "", s); print obj "\t" fn "\t" s }' |
  sort -u >"$work/edges"
awk -F'\t' -v watched="$watched" -v ours="$ours" '
  FILENAME == ARGV[1] { kept[$1 "\t" $2] = 1; keptName[$2] = 1; next }
  { if (($1 "\t" $2) in kept) { callers[$3] = callers[$3] "\n" $1 "\t" $2 } }
  END {
    n = split(watched, w, " "); split(ours, o, " ")
    for (i in o) own[o[i]] = 1
    for (i = 1; i <= n; ++i) if (!(w[i] in own) && (w[i] in keptName)) { queue[++q] = w[i]; seen[w[i]] = w[i] }
    for (h = 1; h <= q; ++h) {
      target = queue[h]
      m = split(callers[target], lines, "\n")
      # Kept, but called by nothing directly: reached through a table of functions only.
      if (m < 2 && h > 0) print seen[target] "\t(only through a function table)\t" target
      for (j = 2; j <= m; ++j) {
        split(lines[j], f, "\t")
        if (f[1] ~ /\/sysroot\/lib\//) {
          if (!(f[2] in seen)) { seen[f[2]] = seen[target]; queue[++q] = f[2] }
        } else {
          print seen[target] "\t" f[1] "\t" f[2]
        }
      }
    }
  }' "$work/kept" "$work/edges" | sort -u >"$work/reached"
while IFS=$'\t' read -r name input fn; do
  case "$input" in
    *libBullet* | *libLinearMath* | battle/* | platform/physics/* | platform/engine/* | scenes/* | core/* | replay/* | app/*)
      echo "web-math-check: the battle's code reaches the C library's $name: $(demangle "$fn") ($input)" >&2
      failed=1
      ;;
    *) echo "web-math-check: $name is reached only from outside the battle: $(demangle "$fn") (${input##*/})" >&2 ;;
  esac
done <"$work/reached"
kept_watched="$(awk -F'\t' -v watched="$watched" -v ours="$ours" 'BEGIN { n = split(watched, w, " "); split(ours, o, " "); for (i in o) own[o[i]] = 1; for (i = 1; i <= n; ++i) if (!(w[i] in own)) want[w[i]] = 1 }
  $2 in want { print $2 }' "$work/kept" | sort -u | paste -sd' ')"
echo "web-math-check: the C library's inexact math in the program: ${kept_watched:-none}" >&2
if [ "$failed" != 0 ]; then
  echo "web-math-check: the browser build's battle can reach the C library's inexact math" >&2
  exit 1
fi
echo "web-math-check: the browser build's battle reaches none of the C library's inexact math" >&2
