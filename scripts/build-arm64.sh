#!/usr/bin/env bash
# The headless game for arm64, cross-compiled: scripts/build-arm64.sh [DIR]  (default build-arm64)
# Its libraries are built once into a cache outside the build folders (scripts/arm64-deps.sh).
# Run it under qemu-user: qemu-aarch64-static -L /usr/aarch64-linux-gnu DIR/skarm ...
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$here/build-arm64}"
jobs="${SKARM_JOBS:-$(nproc 2>/dev/null || echo 2)}"
deps="$(bash "$here/scripts/arm64-deps.sh" | tail -n 1)"
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKARM_ARM64=ON -DSKARM_ARM64_DEPS="$deps" -DSKARM_WINDOW=OFF \
  -DSKARM_TESTS=OFF >/dev/null
ninja -C "$dir" -j "$jobs" skarm
