#!/usr/bin/env bash
# Installs the Debian packages the game, the server and the tests need.
# Safe to run again: apt only installs what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libgles-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libstb-dev fonts-dejavu-core
  libglm-dev libbullet-dev
  libcurl4-openssl-dev nlohmann-json3-dev
  libsqlite3-dev sqlite3
  postgresql libpq-dev
  libcpp-httplib-dev libssl-dev zlib1g-dev libbrotli-dev libboost-dev
  libtomlplusplus-dev libcli11-dev libyaml-cpp-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14 glslang-tools
  xvfb xauth
  python3
  # The browser build and the real-browser tests (the game's pages and the console).
  emscripten chromium brotli dpkg-dev
  # The browser build's SQLite is made from its source tree, whose tools are Tcl scripts.
  tcl
  # Replays: compression, and the arm64 determinism check under qemu.
  libzstd-dev g++-aarch64-linux-gnu qemu-user-static
  # Operator passwords.
  libsodium-dev
  # A compiler cache, so rebuilding several build folders costs little.
  ccache
)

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
