#!/usr/bin/env bash
# The browser build's links run through this (cmake/web.cmake): the link as CMake gives it, with
# the linker's map of it (which input file every function and datum came from) written beside
# the output as OUTPUT.linkmap. emcc lets no spelling of --Map through to the linker, only
# --print-map, whose map goes to standard output.
set -euo pipefail
out=""
prev=""
for a in "$@"; do
  [ "$prev" = "-o" ] && out="$a"
  prev="$a"
done
[ -n "$out" ] || exec "$@"
"$@" -Wl,--print-map >"$out.linkmap.part"
mv "$out.linkmap.part" "$out.linkmap"
