#!/usr/bin/env bash
# CTest's way into the browser tests: tests/browser/run.sh SERVER_BINARY TEST_FILE [--needs-web-build]
# Installs the npm packages if they are missing, then runs the file with node's test runner.
# A file that needs the browser build skips (code 77) where it has not been built, unless
# SKARM_REQUIRE_WEB_BUILD=1 (the test command sets it: there a missing build is a failure).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export SKARM_SERVER_BINARY="$1"
file="$2"
if [ "${3:-}" = "--needs-web-build" ]; then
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
