#!/usr/bin/env bash
# Installs the browser tests' npm packages (tests/browser/package-lock.json, exactly as
# pinned) with `npm ci`, unless they are installed already. No browser is downloaded: the
# tests drive Debian's chromium (scripts/setup.sh installs it).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
dir="$here/tests/browser"
command -v npm >/dev/null || { echo "setup-browser-tests: npm is missing (it comes with Node.js)" >&2; exit 1; }
# Tests run at once may both get here: one installs, the others wait and find it done.
exec 9>"$dir/.npm-install.lock"
flock 9
stamp="$dir/node_modules/.installed-from-lock"
if [ -f "$stamp" ] && cmp -s "$stamp" "$dir/package-lock.json"; then
  exit 0
fi
echo "setup-browser-tests: npm ci in tests/browser"
export PUPPETEER_SKIP_DOWNLOAD=1
(cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
cp "$dir/package-lock.json" "$stamp"
