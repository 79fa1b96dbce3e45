#!/usr/bin/env bash
# CTest's way into the browser tests:
#   tests/browser/run.sh SERVER_BINARY TEST_FILE [--needs-web-build] [--store sqlite|postgres]
# Installs the npm packages if they are missing, then runs the file with node's test runner.
# A file that needs the browser build skips (code 77) where it has not been built, unless
# SKARM_REQUIRE_WEB_BUILD=1 (the test command sets it: there a missing build is a failure).
# `--store postgres` runs the file's servers on a PostgreSQL cluster of their own; it skips
# where PostgreSQL is not installed, as the server's own PostgreSQL tests do.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export SKARM_SERVER_BINARY="$1"
file="$2"
shift 2
needs_web=0
while [ $# -gt 0 ]; do
  case "$1" in
    --needs-web-build) needs_web=1 ;;
    --store)
      [ $# -ge 2 ] || { echo "browser tests: --store needs sqlite or postgres" >&2; exit 2; }
      export SKARM_BROWSER_STORE="$2"
      shift
      ;;
    *) echo "browser tests: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
if [ "${SKARM_BROWSER_STORE:-sqlite}" = "postgres" ] && ! compgen -G '/usr/lib/postgresql/*/bin/initdb' >/dev/null; then
  echo "browser tests: skipped, PostgreSQL is not installed (scripts/setup.sh --test installs it)"
  exit 77
fi
if [ "$needs_web" = "1" ]; then
  web="${SKARM_WEB_ROOT:-$here/../../build-web/play}"
  if [ ! -f "$web/index.html" ]; then
    if [ "${SKARM_REQUIRE_WEB_BUILD:-0}" = "1" ]; then
      echo "browser tests: no browser build in $web (bash scripts/build-web.sh makes it)" >&2
      exit 1
    fi
    echo "browser tests: skipped, no browser build in $web (bash scripts/build-web.sh makes it)"
    exit 77
  fi
fi
bash "$here/../../scripts/setup-browser-tests.sh"
cd "$here"
exec node --test --test-concurrency=1 "$file"
