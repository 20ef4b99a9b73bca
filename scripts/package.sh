#!/usr/bin/env bash
# Builds the Debian package of a build folder (default build/, built first) with CPack, checks what it
# holds and that its programs run from it, and runs lintian on it when lintian is installed.
# Usage: scripts/package.sh [BUILD_DIR]; the .deb is left in BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${BUILD_DIR:-build}}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja
fi
cmake --build "$build"
rm -f "$build"/molvane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/molvane_*.deb)
echo "package: $deb ($(du -h "$deb" | cut -f1))"
scripts/check-package.sh "$deb"
if command -v lintian >/dev/null; then
  # lintian's exit code follows the tags its profile deems fatal; the tags are printed either way.
  lintian --info --display-info --tag-display-limit 0 "$deb" || true
else
  echo "package: lintian is not installed; not run"
fi
