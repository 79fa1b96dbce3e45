#!/usr/bin/env bash
# Runs clang-tidy-14 (.clang-tidy) over the project's sources through the compile database of a
# build folder, in parallel; exits 1 on any finding.
#   scripts/lint.sh                    every project source in build/compile_commands.json
#   scripts/lint.sh FILE...            only these (a header is checked through its .cpp beside it)
#   scripts/lint.sh --changed [BASE]   files changed since the merge base with BASE (default main)
#   scripts/lint.sh --web              only the browser build's sources (below); needs that build
#   LINT_BUILD=DIR picks another build folder (built once with scripts/build.sh DIR).
# Sources only the browser build compiles (and the browser's parts of shared ones) are checked
# too when that build is there (build-web/cmake from scripts/build-web.sh, or LINT_WEB_BUILD=
# DIR), through its own compile database, as WebAssembly with Emscripten's headers; without it
# they are left out. LINT_WEB=0 leaves them out in any case.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
tool="${CLANG_TIDY:-clang-tidy-14}"
build="${LINT_BUILD:-$here/build}"
db="$build/compile_commands.json"
command -v "$tool" >/dev/null || { echo "lint: $tool is missing (scripts/setup.sh --test installs it)" >&2; exit 2; }
[ -f "$db" ] || { echo "lint: no $db; build first: bash scripts/build.sh $build" >&2; exit 2; }

# Sources a compile database compiles, relative to the top folder; generated and third-party
# files are not ours.
sources_of() {
  python3 - "$1" "$here" <<'PY'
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
}
mapfile -t known < <(sources_of "$db")

want=()
if [ "${1:-}" = "--changed" ]; then
  base="$(git merge-base HEAD "${2:-main}")"
  mapfile -t want < <({ git diff --name-only "$base" -- '*.cpp' '*.h'; git ls-files --others --exclude-standard \
    -- '*.cpp' '*.h'; } | sort -u)
elif [ $# -gt 0 ] && [ "$1" != "--web" ]; then
  want=("$@")
fi

# The browser build's own sources: in its database and not in the desktop's, or with parts
# only the browser build compiles.
web_build="${LINT_WEB_BUILD:-$here/build-web/cmake}"
web_only=()
if [ "${1:-}" = "--web" ] && [ ! -f "$web_build/compile_commands.json" ]; then
  echo "lint: no $web_build/compile_commands.json; build first: bash scripts/build-web.sh" >&2
  exit 2
fi
if [ "${LINT_WEB:-1}" != "0" ] && [ -f "$web_build/compile_commands.json" ]; then
  declare -A onDesktop=()
  for k in "${known[@]}"; do onDesktop["$k"]=1; done
  while IFS= read -r k; do
    if [ -z "${onDesktop[$k]:-}" ] || grep -q '__EMSCRIPTEN__' "$k"; then web_only+=("$k"); fi
  done < <(sources_of "$web_build/compile_commands.json")
fi

# The sources of `$@` that were asked for (all when nothing was named).
pick() {
  if [ ${#want[@]} -eq 0 ] && [ "$mode" != "--changed" ]; then
    printf '%s\n' "$@"
    return
  fi
  declare -A isKnown=()
  for k in "$@"; do isKnown["$k"]=1; done
  for f in "${want[@]}"; do
    f="$(realpath --relative-to="$here" "$f" 2>/dev/null || echo "$f")"
    case "$f" in *.h) f="${f%.h}.cpp" ;; esac
    if [ -n "${isKnown[$f]:-}" ]; then echo "$f"; fi
  done
}
mode="${1:-}"
files=()
if [ "$mode" = "--web" ]; then mode=""; else mapfile -t files < <(pick "${known[@]}"); fi
web_files=()
if [ ${#web_only[@]} -gt 0 ]; then mapfile -t web_files < <(pick "${web_only[@]}"); fi
if [ $((${#files[@]} + ${#web_files[@]})) -eq 0 ]; then echo "lint: nothing to check"; exit 0; fi

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# One output file per source so parallel runs never interleave. Arguments after the source are
# added to its compile command.
tidy() {
  local build_dir="$1" list="$2"
  shift 2
  xargs -P "$(nproc 2>/dev/null || echo 2)" -I{} sh -c \
    'tool="$0"; b="$1"; o="$2"; f="$3"; shift 3
     "$tool" -p "$b" --quiet "$@" "$f" > "$o/$(echo "$f" | tr / _).log" 2>&1 || true' \
    "$tool" "$build_dir" "$out" {} "$@" <"$list"
}
if [ ${#files[@]} -gt 0 ]; then
  printf '%s\n' "${files[@]}" >"$out/desktop.list"
  tidy "$build" "$out/desktop.list"
fi
if [ ${#web_files[@]} -gt 0 ]; then
  # The database names em++, which clang-tidy does not know as a compiler: the target and
  # Emscripten's system headers come from em++ itself, without its code generator's options.
  # shellcheck source=scripts/web-env.sh
  source "$here/scripts/web-env.sh"
  mapfile -t em_flags < <(em++ --cflags | tr ' ' '\n' | python3 -c '
import sys
words = [w for w in sys.stdin.read().split() if w]
keep, i = [], 0
while i < len(words):
    w = words[i]
    if w == "-mllvm":
        i += 2
        continue
    if w == "-target":
        keep.append("--target=" + words[i + 1])
        i += 2
        continue
    if w == "-Xclang":
        keep += [w, words[i + 1]]
        i += 2
        continue
    if w.startswith(("-D", "--sysroot")):
        keep.append(w)
    i += 1
print("\n".join("--extra-arg=" + w for w in keep))')
  printf '%s\n' "${web_files[@]}" >"$out/web.list"
  # The browser build has one thread, so its statics are not made thread-safe, which is all
  # that check is about.
  tidy "$web_build" "$out/web.list" "${em_flags[@]}" --checks=-bugprone-dynamic-static-initializers
fi
files+=("${web_files[@]}")
findings="$(cat "$out"/*.log | grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error):' | sort -u || true)"
if [ -n "$findings" ]; then
  # Full context (the code line and notes) of each source with a finding, then the list.
  for log in "$out"/*.log; do grep -qE ': (warning|error):' "$log" && grep -v -E '^[0-9]+ warnings? generated' "$log"; done
  echo "lint: $(printf '%s\n' "$findings" | wc -l) finding(s) in ${#files[@]} source(s):" >&2
  printf '%s\n' "$findings" | sed "s|^$here/||" >&2
  exit 1
fi
echo "lint: ${#files[@]} source(s) clean"
