#!/usr/bin/env bash
# Installs the Debian packages that are missing: scripts/setup.sh [--test]
#   (no argument)  what building and playing the game and the server need (scripts/play.sh);
#   --web          that and what the browser build needs (scripts/play.sh --web);
#   --test         all that and everything the test command needs (scripts/test.sh).
# Safe to run again: apt only installs what is missing.
set -euo pipefail

# Building the game, its window and the server, and running them.
PLAY_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libgles-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libstb-dev fonts-dejavu-core
  libglm-dev libbullet-dev
  libcurl4-openssl-dev nlohmann-json3-dev
  libsqlite3-dev
  libpq-dev libssl-dev libboost-dev
  libtomlplusplus-dev libcli11-dev libyaml-cpp-dev
  # Replays: compression.
  libzstd-dev
  # Operator passwords.
  libsodium-dev
)

# The browser build (scripts/build-web.sh): Emscripten, the tools that unpack Debian's source
# packages of its libraries and make SQLite's single source file, and the compressor of the
# served files.
WEB_PACKAGES=(
  emscripten dpkg-dev tcl brotli
)

# The tests, benchmarks, fuzzing, sanitizers, format and lint checks, the real-browser tests.
TEST_PACKAGES=(
  "${WEB_PACKAGES[@]}"
  git sqlite3
  postgresql
  libcpp-httplib-dev zlib1g-dev libbrotli-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14 glslang-tools
  xvfb xauth
  python3
  # The real-browser tests (the game's pages and the console).
  chromium
  # Replays: the arm64 determinism check under qemu.
  g++-aarch64-linux-gnu qemu-user-static
  # A compiler cache, so rebuilding several build folders costs little.
  ccache
  # The server benchmarks' load generator.
  wrk
)

PACKAGES=("${PLAY_PACKAGES[@]}")
case "${1:-}" in
  "") ;;
  --web) PACKAGES+=("${WEB_PACKAGES[@]}") ;;
  --test) PACKAGES+=("${TEST_PACKAGES[@]}") ;;
  *)
    echo "usage: scripts/setup.sh [--web|--test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
