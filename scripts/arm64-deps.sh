#!/usr/bin/env bash
# Builds the libraries of the arm64 build (Bullet, SDL2, yaml-cpp, SQLite, zstd and libcurl)
# with Debian's cross compiler (g++-aarch64-linux-gnu) from Debian's own source packages, and
# gathers the header-only libraries from their Debian packages. The C and C++ libraries come
# from the cross compiler's own packages. Everything lands in a cache folder outside the build
# folders, keyed by the versions, and is reused; prints the folder on its last line.
#
#   bash scripts/arm64-deps.sh        # builds what is missing, prints the prefix
#
# Debian's arm64 packages (multiarch) are not used: they must be of exactly the version of
# the machine's own amd64 packages, so installing them upgrades the machine's C library and
# brings some two hundred packages for SDL alone; and Debian's arm64 Bullet is built with
# GCC's default contraction of multiply-adds, which rounds differently from x86-64.
set -euo pipefail

jobs="${SKARM_JOBS:-$(nproc 2>/dev/null || echo 2)}"
cache="${SKARM_ARM64_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/skarmers-arm64}"
cc=aarch64-linux-gnu-gcc
cxx=aarch64-linux-gnu-g++

# The versions Debian 12 ships, as for the desktop and browser builds; a source package of
# another upstream version is refused.
declare -A WANT=([libsdl2]=2.26.5 [bullet]=3.24 [yaml-cpp]=0.7.0 [sqlite3]=3.40.1 [libzstd]=1.5.4 [curl]=7.88.1)
# How each is built; raise a library's number when its recipe below changes, and only that
# library is built again.
declare -A RECIPE=([libsdl2]=1 [bullet]=1 [yaml-cpp]=1 [sqlite3]=1 [libzstd]=1 [curl]=1 [headers]=1)
LIBRARIES=(libsdl2 bullet yaml-cpp sqlite3 libzstd curl)
HEADER_PACKAGES=(nlohmann-json3-dev libcli11-dev libtomlplusplus-dev libglm-dev)

log() { echo "arm64-deps: $*" >&2; }

command -v "$cxx" >/dev/null || {
  log "$cxx is missing (scripts/setup.sh --test installs it)"
  exit 1
}
gcc_version="$("$cxx" -dumpfullversion)"
prefix="$cache/gcc-$gcc_version"
if [ -n "${SKARM_ARM64_DEPS_PREFIX_ONLY:-}" ]; then
  echo "$prefix"
  exit 0
fi

# shellcheck source=scripts/debian-sources.sh
source "$(dirname "${BASH_SOURCE[0]}")/debian-sources.sh"
fetch_sources
mkdir -p "$prefix/include" "$prefix/lib" "$prefix/.built"
work="$cache/work"
# Every library rounds as the game does: no contraction of multiply-adds (the cross compiler
# contracts by default) and never fast-math. Static, position-independent libraries.
flags="-O2 -g0 -fPIC -ffp-contract=off -fno-fast-math"
cmake_flags=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF
  -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=aarch64 -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx"
  "-DCMAKE_C_FLAGS_RELEASE=$flags" "-DCMAKE_CXX_FLAGS_RELEASE=$flags"
  -DCMAKE_FIND_ROOT_PATH="/usr/aarch64-linux-gnu;$prefix" -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
  -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
  -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY -DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER=)

# SDL without any video, sound or input backend: the arm64 build is the headless game, which
# asks SDL only for the data folder.
build_libsdl2() {
  local d
  d="$(unpack libsdl2)"
  step "$work/libsdl2.log" cmake -S "$d" -B "$d/b" "${cmake_flags[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_STATIC_PIC=ON -DSDL_X11=OFF -DSDL_WAYLAND=OFF -DSDL_KMSDRM=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF \
    -DSDL_VULKAN=OFF -DSDL_ALSA=OFF -DSDL_PULSEAUDIO=OFF -DSDL_PIPEWIRE=OFF -DSDL_JACK=OFF -DSDL_SNDIO=OFF \
    -DSDL_OSS=OFF -DSDL_ESD=OFF -DSDL_ARTS=OFF -DSDL_NAS=OFF -DSDL_LIBSAMPLERATE=OFF -DSDL_LIBUDEV=OFF \
    -DSDL_DBUS=OFF -DSDL_IBUS=OFF -DSDL_HIDAPI=OFF -DSDL_RPI=OFF -DSDL_DIRECTFB=OFF -DSDL_OFFSCREEN=OFF
  step "$work/libsdl2.log" ninja -C "$d/b" -j "$jobs" install
}

# Single precision, as Debian's libbullet-dev; only the collision and dynamics libraries.
build_bullet() {
  local d
  d="$(unpack bullet)"
  step "$work/bullet.log" cmake -S "$d" -B "$d/b" "${cmake_flags[@]}" -DUSE_DOUBLE_PRECISION=OFF \
    -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DBUILD_BULLET3=OFF \
    -DINSTALL_LIBS=ON -DINSTALL_CMAKE_FILES=OFF
  step "$work/bullet.log" ninja -C "$d/b" -j "$jobs" install
}

build_yaml-cpp() {
  local d
  d="$(unpack yaml-cpp)"
  step "$work/yaml-cpp.log" cmake -S "$d" -B "$d/b" "${cmake_flags[@]}" -DYAML_CPP_BUILD_TESTS=OFF \
    -DYAML_CPP_BUILD_TOOLS=OFF -DYAML_CPP_BUILD_CONTRIB=OFF -DYAML_BUILD_SHARED_LIBS=OFF
  step "$work/yaml-cpp.log" ninja -C "$d/b" -j "$jobs" install
}

# The amalgamation is made by the source tree's own tools on this machine (tclsh), then
# compiled for arm64 as Debian's package has it: threads on, no extensions to load.
build_sqlite3() {
  local d
  d="$(unpack sqlite3)"
  (cd "$d" && step "$work/sqlite3.log" ./configure --disable-tcl && step "$work/sqlite3.log" make -j "$jobs" sqlite3.c)
  # shellcheck disable=SC2086
  step "$work/sqlite3.log" "$cc" $flags -c "$d/sqlite3.c" -o "$work/sqlite3.o" -DSQLITE_THREADSAFE=1 \
    -DSQLITE_OMIT_LOAD_EXTENSION
  rm -f "$prefix/lib/libsqlite3.a"
  step "$work/sqlite3.log" aarch64-linux-gnu-ar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3.o"
  cp "$d/sqlite3.h" "$prefix/include/"
}

build_libzstd() {
  local d
  d="$(unpack libzstd)"
  step "$work/libzstd.log" cmake -S "$d/build/cmake" -B "$d/b" "${cmake_flags[@]}" -DZSTD_BUILD_PROGRAMS=OFF \
    -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_TESTS=OFF -DZSTD_LEGACY_SUPPORT=OFF
  step "$work/libzstd.log" ninja -C "$d/b" -j "$jobs" install
}

# Plain HTTP only, nothing else linked in: the arm64 build re-runs battles and records them,
# and never reaches a server outside the machine.
build_curl() {
  local d
  d="$(unpack curl)"
  step "$work/curl.log" cmake -S "$d" -B "$d/b" "${cmake_flags[@]}" -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
    -DHTTP_ONLY=ON -DCURL_USE_OPENSSL=OFF -DCURL_ENABLE_SSL=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
    -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_GSSAPI=OFF \
    -DCURL_DISABLE_LDAP=ON -DENABLE_THREADED_RESOLVER=ON -DENABLE_UNIX_SOCKETS=OFF -DCURL_CA_PATH=none \
    -DCURL_CA_BUNDLE=none
  step "$work/curl.log" ninja -C "$d/b" -j "$jobs" install
}

# Header-only libraries from their Debian packages (the same files on every processor).
build_headers() {
  rm -rf "$prefix/include/nlohmann" "$prefix/include/CLI" "$prefix/include/toml++" "$prefix/include/glm"
  cp -r /usr/include/nlohmann /usr/include/CLI /usr/include/toml++ /usr/include/glm "$prefix/include/"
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
