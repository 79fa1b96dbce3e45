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
declare -A WANT=([libsdl2]=2.26.5 [bullet]=3.24 [yaml-cpp]=0.7.0 [sqlite3]=3.40.1)
HEADER_PACKAGES=(nlohmann-json3-dev libcli11-dev libtomlplusplus-dev libglm-dev libstb-dev)

# The key covers what changes the libraries: the compiler, the recipe below (RECIPE: raise it
# when a library's build flags change) and the headers' package versions. The source
# packages' full versions join it once they are known.
RECIPE=1
emcc_version="$(emcc --version 2>/dev/null | sed -n '1s/.* \([0-9][0-9.]*\) .*/\1/p')"
header_versions="$(dpkg-query -W -f='${Package}=${Version} ' "${HEADER_PACKAGES[@]}")"

log() { echo "web-deps: $*" >&2; }

# A private deb-src list made from the machine's own archive addresses; the machine's own
# lists and sources stay as they are.
apt_dir="$cache/apt"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "Debug::NoLocking=1")
make_source_list() {
  rm -rf "$apt_dir"
  mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  : >"$apt_dir/sources.list"
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$apt_dir/sources.list"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/parts/$(basename "$f")"
  done
  if ! grep -qs . "$apt_dir/sources.list" && ! ls "$apt_dir/parts"/*.sources >/dev/null 2>&1; then
    log "the machine has no Debian archive in /etc/apt to take source packages from"
    exit 1
  fi
  log "reading the archive's source lists"
  apt-get -qq "${apt_opts[@]}" update >/dev/null
}

src_dir="$cache/sources"
fetch_sources() {
  mkdir -p "$src_dir"
  local missing=() p
  for p in "${!WANT[@]}"; do
    ls "$src_dir/${p}_${WANT[$p]}"*.dsc >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  make_source_list
  log "downloading the source packages ${missing[*]}"
  (cd "$src_dir" && apt-get -qq "${apt_opts[@]}" source --download-only "${missing[@]}" >/dev/null 2>&1) || {
    log "apt-get source failed for ${missing[*]}"
    exit 1
  }
  for p in "${missing[@]}"; do
    if ! ls "$src_dir/${p}_${WANT[$p]}"*.dsc >/dev/null 2>&1; then
      log "the archive's $p is not version ${WANT[$p]}: $(ls "$src_dir" | grep "^${p}_" | head -n 1)"
      exit 1
    fi
  done
}

fetch_sources
dsc_of() { ls "$src_dir/${1}_${WANT[$1]}"*.dsc | sort | tail -n 1; }
source_versions=""
for p in libsdl2 bullet yaml-cpp sqlite3; do source_versions+="$(basename "$(dsc_of "$p")" .dsc) "; done
key="$(echo "recipe $RECIPE emcc $emcc_version $source_versions $header_versions" | sha256sum | cut -c1-16)"
prefix="$cache/deps-$key"
if [ -n "${SKARM_WEB_DEPS_KEY_ONLY:-}" ]; then
  echo "$prefix"
  exit 0
fi
if [ -f "$prefix/.done" ]; then
  echo "$prefix"
  exit 0
fi

work="$cache/work-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/include" "$prefix/lib"
unpack() { # package -> folder with the Debian patches applied
  local out="$work/$1"
  dpkg-source --no-check -x "$(dsc_of "$1")" "$out" >/dev/null 2>&1 || {
    log "could not unpack $1"
    exit 1
  }
  echo "$out"
}
cmake_flags=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF
  -DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER=)
start=$SECONDS

log "SDL2"
d="$(unpack libsdl2)"
emcmake cmake -S "$d" -B "$d/b" "${cmake_flags[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  >"$work/sdl2.log" 2>&1 || { tail -n 30 "$work/sdl2.log"; exit 1; }
ninja -C "$d/b" -j "$jobs" install >>"$work/sdl2.log" 2>&1 || { tail -n 30 "$work/sdl2.log"; exit 1; }

log "Bullet (single precision, as Debian's libbullet-dev)"
d="$(unpack bullet)"
emcmake cmake -S "$d" -B "$d/b" "${cmake_flags[@]}" -DUSE_DOUBLE_PRECISION=OFF -DBUILD_CPU_DEMOS=OFF \
  -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
  -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DBUILD_BULLET3=OFF \
  -DINSTALL_LIBS=ON -DINSTALL_CMAKE_FILES=OFF >"$work/bullet.log" 2>&1 || { tail -n 30 "$work/bullet.log"; exit 1; }
ninja -C "$d/b" -j "$jobs" install >>"$work/bullet.log" 2>&1 || { tail -n 30 "$work/bullet.log"; exit 1; }

log "yaml-cpp"
d="$(unpack yaml-cpp)"
emcmake cmake -S "$d" -B "$d/b" "${cmake_flags[@]}" -DYAML_CPP_BUILD_TESTS=OFF -DYAML_CPP_BUILD_TOOLS=OFF \
  -DYAML_CPP_BUILD_CONTRIB=OFF -DYAML_BUILD_SHARED_LIBS=OFF >"$work/yaml.log" 2>&1 || { tail -n 30 "$work/yaml.log"; exit 1; }
ninja -C "$d/b" -j "$jobs" install >>"$work/yaml.log" 2>&1 || { tail -n 30 "$work/yaml.log"; exit 1; }

log "SQLite"
d="$(unpack sqlite3)"
# The amalgamation is made by the source tree's own tools on this machine (tclsh), then
# compiled for the browser: one thread, no extensions to load.
(cd "$d" && ./configure --disable-tcl >"$work/sqlite.log" 2>&1 && make -j "$jobs" sqlite3.c >>"$work/sqlite.log" 2>&1) ||
  { tail -n 30 "$work/sqlite.log"; exit 1; }
emcc -O2 -c "$d/sqlite3.c" -o "$work/sqlite3.o" -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
  -DSQLITE_DEFAULT_FOREIGN_KEYS=0 >>"$work/sqlite.log" 2>&1 || { tail -n 30 "$work/sqlite.log"; exit 1; }
emar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3.o"
cp "$d/sqlite3.h" "$d/src/sqlite3ext.h" "$prefix/include/" 2>/dev/null || cp "$d/sqlite3.h" "$prefix/include/"

log "header-only libraries from their Debian packages"
cp -r /usr/include/nlohmann /usr/include/CLI /usr/include/toml++ /usr/include/glm "$prefix/include/"
mkdir -p "$prefix/include/stb"
cp /usr/include/stb/*.h "$prefix/include/stb/"
# Debian ships the stb implementations as a shared library; the browser gets the few the
# renderer uses compiled in.
cat >"$work/stb_impl.c" <<'EOF'
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_rect_pack.h>
#include <stb_truetype.h>
#include <stb_image_write.h>
EOF
emcc -O2 -c "$work/stb_impl.c" -I"$prefix/include/stb" -o "$work/stb_impl.o"
emar rcs "$prefix/lib/libstb.a" "$work/stb_impl.o"

echo "$source_versions$header_versions emcc $emcc_version" >"$prefix/versions.txt"
log "built in $((SECONDS - start)) s"
rm -rf "$work"
touch "$prefix/.done"
echo "$prefix"
