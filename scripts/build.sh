#!/usr/bin/env bash
# Configures and builds one build folder: scripts/build.sh [DIR] [extra cmake args...]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$here/build}"
shift || true
jobs="${SKARM_JOBS:-$(nproc 2>/dev/null || echo 2)}"
cmake -S "$here" -B "$dir" -G Ninja "$@" >/dev/null
ninja -C "$dir" -j "$jobs"
