#!/usr/bin/env bash
# Builds the libraries of the browser build (SDL2, Bullet, yaml-cpp, SQLite and the stb
# implementations) with Emscripten from Debian's own source packages, and gathers the
# header-only libraries from their Debian packages. Everything lands in a cache folder outside
# the build folders, keyed by the versions, and is reused; prints the folder on its last line.
#
#   bash scripts/web-deps.sh        # builds what is missing, prints the prefix
#
# Emscripten's own "ports" would download sources at build time, which cannot work here.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/web-env.sh
source "$here/scripts/web-env.sh"

jobs="${SKARM_JOBS:-$(nproc 2>/dev/null || echo 2)}"
cache="$SKARM_WEB_CACHE"

# The versions Debian 12 ships; a source package of another upstream version is refused, so
# the browser build never drifts from the desktop build's libraries unnoticed.
declare -A WANT=([libsdl2]=2.26.5 [bullet]=3.24 [yaml-cpp]=0.7.0 [sqlite3]=3.40.1 [libzstd]=1.5.4)
# How each is built; raise a library's number when its recipe below changes, and only that
# library is built again.
declare -A RECIPE=([libsdl2]=1 [bullet]=1 [yaml-cpp]=1 [sqlite3]=1 [libzstd]=1 [headers]=1)
LIBRARIES=(libsdl2 bullet yaml-cpp sqlite3 libzstd)
HEADER_PACKAGES=(nlohmann-json3-dev libcli11-dev libtomlplusplus-dev libglm-dev libstb-dev)

log() { echo "web-deps: $*" >&2; }

# The folder is keyed by the compiler; each library inside it by its source package's full
# version and its recipe, the header-only ones by their packages' versions.
emcc_version="$(emcc --version 2>/dev/null | sed -n '1s/.* \([0-9][0-9.]*\) .*/\1/p')"
[ -n "$emcc_version" ] || { log "emcc does not run (scripts/setup.sh --web installs it)"; exit 1; }
prefix="$cache/emcc-$emcc_version"
if [ -n "${SKARM_WEB_DEPS_PREFIX_ONLY:-}" ]; then
  echo "$prefix"
  exit 0
fi

# shellcheck source=scripts/debian-sources.sh
source "$(dirname "${BASH_SOURCE[0]}")/debian-sources.sh"
fetch_sources
mkdir -p "$prefix/include" "$prefix/lib" "$prefix/.built"
work="$cache/work"
cmake_flags=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF
  -DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER=)

build_libsdl2() {
  local d
  d="$(unpack libsdl2)"
  step "$work/libsdl2.log" emcmake cmake -S "$d" -B "$d/b" "${cmake_flags[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
  step "$work/libsdl2.log" ninja -C "$d/b" -j "$jobs" install
}

# Single precision, as Debian's libbullet-dev; only the collision and dynamics libraries.
build_bullet() {
  local d
  d="$(unpack bullet)"
  step "$work/bullet.log" emcmake cmake -S "$d" -B "$d/b" "${cmake_flags[@]}" -DUSE_DOUBLE_PRECISION=OFF \
    -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DBUILD_BULLET3=OFF \
    -DINSTALL_LIBS=ON -DINSTALL_CMAKE_FILES=OFF
  step "$work/bullet.log" ninja -C "$d/b" -j "$jobs" install
}

build_yaml-cpp() {
  local d
  d="$(unpack yaml-cpp)"
  step "$work/yaml-cpp.log" emcmake cmake -S "$d" -B "$d/b" "${cmake_flags[@]}" -DYAML_CPP_BUILD_TESTS=OFF \
    -DYAML_CPP_BUILD_TOOLS=OFF -DYAML_CPP_BUILD_CONTRIB=OFF -DYAML_BUILD_SHARED_LIBS=OFF
  step "$work/yaml-cpp.log" ninja -C "$d/b" -j "$jobs" install
}

# The amalgamation is made by the source tree's own tools on this machine (tclsh), then
# compiled for the browser: one thread, no extensions to load.
build_sqlite3() {
  local d
  d="$(unpack sqlite3)"
  (cd "$d" && step "$work/sqlite3.log" ./configure --disable-tcl && step "$work/sqlite3.log" make -j "$jobs" sqlite3.c)
  step "$work/sqlite3.log" emcc -O2 -c "$d/sqlite3.c" -o "$work/sqlite3.o" -DSQLITE_THREADSAFE=0 \
    -DSQLITE_OMIT_LOAD_EXTENSION
  rm -f "$prefix/lib/libsqlite3.a"
  step "$work/sqlite3.log" emar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3.o"
  cp "$d/sqlite3.h" "$prefix/include/"
}

# The library alone, without its threads (a page has none) or its programs.
build_libzstd() {
  local d
  d="$(unpack libzstd)"
  step "$work/libzstd.log" emcmake cmake -S "$d/build/cmake" -B "$d/b" "${cmake_flags[@]}" -DZSTD_BUILD_PROGRAMS=OFF \
    -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_TESTS=OFF -DZSTD_MULTITHREAD_SUPPORT=OFF \
    -DZSTD_LEGACY_SUPPORT=OFF
  step "$work/libzstd.log" ninja -C "$d/b" -j "$jobs" install
}

# Header-only libraries from their Debian packages. Debian ships the stb implementations as
# a shared library; the browser gets the few the renderer uses compiled in.
build_headers() {
  rm -rf "$prefix/include/nlohmann" "$prefix/include/CLI" "$prefix/include/toml++" "$prefix/include/glm" \
    "$prefix/include/stb"
  cp -r /usr/include/nlohmann /usr/include/CLI /usr/include/toml++ /usr/include/glm "$prefix/include/"
  mkdir -p "$prefix/include/stb" "$work"
  cp /usr/include/stb/*.h "$prefix/include/stb/"
  cat >"$work/stb_impl.c" <<'EOC'
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_rect_pack.h>
#include <stb_truetype.h>
#include <stb_image_write.h>
EOC
  step "$work/headers.log" emcc -O2 -c "$work/stb_impl.c" -I"$prefix/include/stb" -o "$work/stb_impl.o"
  rm -f "$prefix/lib/libstb.a"
  step "$work/headers.log" emar rcs "$prefix/lib/libstb.a" "$work/stb_impl.o"
}

start=$SECONDS
built=()
for p in "${LIBRARIES[@]}"; do
  stamp="$(stamp_of "$p")"
  [ -f "${stamp%% *}" ] && [ "$(cat "${stamp%% *}")" = "${stamp#* }" ] && continue
  mkdir -p "$work"
  log "$p $(basename "$(dsc_of "$p")" .dsc)"
  t=$SECONDS
  "build_$p"
  echo "${stamp#* }" >"${stamp%% *}"
  built+=("$p $((SECONDS - t)) s")
done
headers_stamp="$(dpkg-query -W -f='${Package}=${Version} ' "${HEADER_PACKAGES[@]}") recipe ${RECIPE[headers]}"
if [ "$(cat "$prefix/.built/headers" 2>/dev/null)" != "$headers_stamp" ]; then
  log "header-only libraries from their Debian packages"
  build_headers
  echo "$headers_stamp" >"$prefix/.built/headers"
  built+=("headers")
fi
rm -rf "$work"
if [ ${#built[@]} -gt 0 ]; then
  log "built ${built[*]} in $((SECONDS - start)) s"
  cat "$prefix"/.built/* >"$prefix/versions.txt"
fi
touch "$prefix/.done"
echo "$prefix"
