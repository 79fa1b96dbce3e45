#!/usr/bin/env bash
# Builds the game for the browser into build-web/play/: our page (index.html) beside
# skarm.js, skarm.wasm and skarm.data, each with its precompressed .gz and .br variants, as
# skarm-server --web-root serves them. The libraries come from scripts/web-deps.sh's cache.
#
#   bash scripts/build-web.sh [OUT_DIR]     (default build-web/; the page goes to OUT_DIR/play)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/web-env.sh
source "$here/scripts/web-env.sh"
out="${1:-$here/build-web}"
jobs="${SKARM_JOBS:-$(nproc 2>/dev/null || echo 2)}"
start=$SECONDS

deps="$(bash "$here/scripts/web-deps.sh" | tail -n 1)"
deps_seconds=$((SECONDS - start))

mkdir -p "$out"
emcmake cmake -S "$here" -B "$out/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKARM_WEB=ON \
  -DSKARM_WEB_DEPS="$deps" -DSKARM_BENCHMARKS=OFF >"$out/configure.log" 2>&1 || {
  tail -n 40 "$out/configure.log" >&2
  exit 1
}
ninja -C "$out/cmake" -j "$jobs" skarm

play="$out/play"
rm -rf "$play.new"
mkdir -p "$play.new"
cp "$out/cmake/skarm.js" "$out/cmake/skarm.wasm" "$out/cmake/skarm.data" "$play.new/"
cp "$here"/web/*.html "$here"/web/*.js "$here"/web/*.css "$play.new/"
# Precompressed once here, so the server never compresses on the fly.
for f in "$play.new"/*; do
  gzip -9 -n -k "$f"
  if command -v brotli >/dev/null; then brotli -q 11 -k "$f"; fi
done
rm -rf "$play"
mv "$play.new" "$play"
echo "build-web: $play ($(du -sh "$play" | cut -f1); libraries $deps_seconds s, all $((SECONDS - start)) s)" >&2
