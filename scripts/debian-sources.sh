# Debian's own source packages for the cross builds (the browser's and arm64's), sourced by
# their scripts. Those set, before sourcing: log(), cache (the cache folder), prefix (where
# the libraries go), LIBRARIES, WANT (the upstream version of each) and RECIPE; and, before
# calling unpack, work (the folder to unpack in).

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
  apt-get -qq "${apt_opts[@]}" update >/dev/null 2>"$apt_dir/update.log" || {
    cat "$apt_dir/update.log" >&2
    exit 1
  }
}

src_dir="$cache/sources"
fetch_sources() {
  mkdir -p "$src_dir"
  local missing=() p
  for p in "${LIBRARIES[@]}"; do
    ls "$src_dir/${p}_${WANT[$p]}"*.dsc >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  make_source_list
  local versions v got
  for p in "${missing[@]}"; do
    log "downloading the source package $p ${WANT[$p]}"
    # Newest first among the archive's versions of that upstream release; a mirror may list a
    # security update whose files it does not hold, and then the release before it is taken.
    versions="$(apt-cache "${apt_opts[@]}" showsrc "$p" 2>/dev/null | sed -n 's/^Version: //p' |
      grep -E "^([0-9]+:)?${WANT[$p]//./\\.}[+~-]" | sort -rV | uniq)" || true
    got=""
    for v in $versions; do
      if (cd "$src_dir" && apt-get -qq "${apt_opts[@]}" source --download-only "$p=$v" >"$apt_dir/source.log" 2>&1); then
        got="$v"
        break
      fi
      rm -f "$src_dir/${p}_"*
    done
    if [ -z "$got" ] || ! ls "$src_dir/${p}_${WANT[$p]}"*.dsc >/dev/null 2>&1; then
      cat "$apt_dir/source.log" >&2 2>/dev/null || true
      log "the archive has no source package $p ${WANT[$p]} to download (versions listed: ${versions:-none})"
      exit 1
    fi
  done
}
dsc_of() { ls "$src_dir/${1}_${WANT[$1]}"*.dsc | sort | tail -n 1; }
stamp_of() { echo "$prefix/.built/$1 $(basename "$(dsc_of "$1")" .dsc) recipe ${RECIPE[$1]}"; }

unpack() { # package -> folder with the Debian patches applied
  local out="$work/$1"
  rm -rf "$out"
  dpkg-source --no-check -x "$(dsc_of "$1")" "$out" >/dev/null 2>&1 || {
    log "could not unpack $1"
    exit 1
  }
  echo "$out"
}

# Runs a build step with its output in a log, shown only when it fails.
step() {
  local logfile="$1"
  shift
  "$@" >>"$logfile" 2>&1 || {
    tail -n 40 "$logfile" >&2
    log "failed: $*"
    exit 1
  }
}
