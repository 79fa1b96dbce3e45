# Sourced by the browser build's scripts: what Debian's Emscripten needs to run here.
# Debian's emcc loads acorn from Debian's node-acorn, but the machine's node may be another
# build that does not look in Debian's module folder.
if [ -z "${NODE_PATH:-}" ]; then
  for _d in /usr/share/nodejs /usr/lib/nodejs; do
    if [ -d "$_d/acorn" ]; then
      export NODE_PATH="$_d"
      break
    fi
  done
  unset _d
fi
# The libraries built for the browser, reused by every build folder and worktree.
export SKARM_WEB_CACHE="${SKARM_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/skarmers-web}"
