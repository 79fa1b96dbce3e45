#!/usr/bin/env bash
# Checks or fixes the layout of the C++ sources against .clang-format (clang-format-14).
#   scripts/format.sh                 check every project file; exit 1 if one differs
#   scripts/format.sh --fix           reformat every project file in place
#   scripts/format.sh [--fix] FILE... only the given files (others' changes stay untouched)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
tool="${CLANG_FORMAT:-clang-format-14}"
command -v "$tool" >/dev/null || { echo "format: $tool is missing (scripts/setup.sh --test installs it)" >&2; exit 2; }

fix=0
if [ "${1:-}" = "--fix" ]; then fix=1; shift; fi
case "${1:-}" in -h|--help) sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; -*) echo "format: unknown option $1" >&2; exit 2 ;; esac

files=()
if [ $# -gt 0 ]; then
  for f in "$@"; do
    case "$f" in *.cpp|*.cc|*.h|*.hpp) [ -f "$f" ] && files+=("$f") ;; esac
  done
else
  # Tracked files and new ones not yet added, so a check before the first commit sees them too.
  while IFS= read -r f; do [ -f "$f" ] && files+=("$f"); done < <(git ls-files --cached --others --exclude-standard \
    -- '*.cpp' '*.cc' '*.h' '*.hpp')
fi
[ ${#files[@]} -eq 0 ] && exit 0

if [ $fix -eq 1 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc 2>/dev/null || echo 2)" -n 16 "$tool" -i --style=file
  exit 0
fi

# One line per differing file; each is a single short write, so parallel checks do not mix.
bad="$(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc 2>/dev/null || echo 2)" -n 16 sh -c \
  'for f; do "$0" --style=file "$f" | cmp -s "$f" - || echo "$f"; done' "$tool" | sort)"
if [ -n "$bad" ]; then
  echo "format: these files differ from .clang-format:" >&2
  printf '  %s\n' $bad >&2
  echo "format: run 'bash scripts/format.sh --fix FILE...' to reformat them, or see the difference with" >&2
  echo "        'clang-format-14 FILE | diff FILE -'" >&2
  exit 1
fi
echo "format: ${#files[@]} files match .clang-format"
