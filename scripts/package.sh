#!/usr/bin/env bash
# Builds the Debian packages (molvane and its -dbgsym) with dpkg-buildpackage from a clean copy of the
# tree, checks what the package holds and that its programs run from it, and fails on any lintian
# warning or error. Only what the package installs is built: under nocheck (the default here, as CI
# runs the tests on its own build) neither tests nor benchmarks nor the demo are configured.
# Usage: scripts/package.sh [OUT_DIR] (default build-package/); DEB_BUILD_OPTIONS= runs the tests too.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build-package}")
version=$(dpkg-parsechangelog -S Version)
src=$out/molvane-${version%-*}
rm -rf "$out"
mkdir -p "$src"
# The files git knows, committed or not, as a fresh checkout of this state has them: no build folder.
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do if [ -e "$file" ]; then printf '%s\0' "$file"; fi; done |
  tar --null -T - -cf - | tar -xf - -C "$src"

options=${DEB_BUILD_OPTIONS-nocheck}
profiles=()
if [[ " $options " == *" nocheck "* ]]; then profiles=(-Pnocheck); fi
if [[ $options != *parallel=* ]]; then options="$options parallel=$(nproc)"; fi
echo "package: dpkg-buildpackage in $src (DEB_BUILD_OPTIONS=$options)"
(cd "$src" && DEB_BUILD_OPTIONS=$options dpkg-buildpackage -us -uc -b "${profiles[@]}" >"$out/build.log" 2>&1) || {
  tail -n 60 "$out/build.log"
  echo "package: dpkg-buildpackage failed; the whole log is $out/build.log" >&2
  exit 1
}
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb=$out/molvane_${version}_$arch.deb
echo "package: $deb ($(du -h "$deb" | cut -f1)), $(cd "$out" && ls ./*.deb | tr '\n' ' ')"
scripts/check-package.sh "$deb"
lintian --fail-on error,warning --info --display-info --tag-display-limit 0 "$out/molvane_${version}_$arch.changes"
echo "package: lintian reports no warning or error"
