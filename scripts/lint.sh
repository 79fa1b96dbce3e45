#!/usr/bin/env bash
# Runs clang-tidy-14 (.clang-tidy) over the project's sources through the compile database of a
# build folder, in parallel; exits 1 on any finding.
#   scripts/lint.sh                    every project source in build/compile_commands.json
#   scripts/lint.sh FILE...            only these (a header is checked through its .cpp beside it)
#   scripts/lint.sh --changed [BASE]   files changed since the merge base with BASE (default main)
#   LINT_BUILD=DIR picks another build folder (built once with scripts/build.sh DIR).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
tool="${CLANG_TIDY:-clang-tidy-14}"
build="${LINT_BUILD:-$here/build}"
db="$build/compile_commands.json"
command -v "$tool" >/dev/null || { echo "lint: $tool is missing (scripts/setup.sh --test installs it)" >&2; exit 2; }
[ -f "$db" ] || { echo "lint: no $db; build first: bash scripts/build.sh $build" >&2; exit 2; }

# Sources the build compiles, relative to the top folder; generated and third-party files are not ours.
mapfile -t known < <(python3 - "$db" "$here" <<'PY'
import json, os, sys
top = os.path.realpath(sys.argv[2])
seen = set()
for e in json.load(open(sys.argv[1])):
    f = os.path.realpath(os.path.join(e["directory"], e["file"]))
    rel = os.path.relpath(f, top)
    if not rel.startswith("..") and not rel.startswith("build") and rel not in seen:
        seen.add(rel)
        print(rel)
PY
)

want=()
if [ "${1:-}" = "--changed" ]; then
  base="$(git merge-base HEAD "${2:-main}")"
  mapfile -t want < <({ git diff --name-only "$base" -- '*.cpp' '*.h'; git ls-files --others --exclude-standard \
    -- '*.cpp' '*.h'; } | sort -u)
elif [ $# -gt 0 ]; then
  want=("$@")
fi

files=()
if [ ${#want[@]} -eq 0 ] && [ "${1:-}" != "--changed" ]; then
  files=("${known[@]}")
else
  declare -A isKnown=()
  for k in "${known[@]}"; do isKnown["$k"]=1; done
  for f in "${want[@]}"; do
    f="$(realpath --relative-to="$here" "$f" 2>/dev/null || echo "$f")"
    case "$f" in *.h) f="${f%.h}.cpp" ;; esac
    [ -n "${isKnown[$f]:-}" ] && files+=("$f")
  done
fi
if [ ${#files[@]} -eq 0 ]; then echo "lint: nothing to check"; exit 0; fi

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# One output file per source so parallel runs never interleave; the slowest sources go first.
printf '%s\n' "${files[@]}" | xargs -P "$(nproc 2>/dev/null || echo 2)" -I{} sh -c \
  '"$0" -p "$1" --quiet "$3" > "$2/$(echo "$3" | tr / _).log" 2>&1 || true' "$tool" "$build" "$out" {}
findings="$(cat "$out"/*.log | grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error):' | sort -u || true)"
if [ -n "$findings" ]; then
  # Full context (the code line and notes) of each source with a finding, then the list.
  for log in "$out"/*.log; do grep -qE ': (warning|error):' "$log" && grep -v -E '^[0-9]+ warnings? generated' "$log"; done
  echo "lint: $(printf '%s\n' "$findings" | wc -l) finding(s) in ${#files[@]} source(s):" >&2
  printf '%s\n' "$findings" | sed "s|^$here/||" >&2
  exit 1
fi
echo "lint: ${#files[@]} source(s) clean"
