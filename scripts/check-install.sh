#!/usr/bin/env bash
# Installs a build into a scratch DESTDIR under a prefix other than the configured one and checks the
# tree as a desktop would see it: the installed programs run from there with their data and library
# found under the prefix, every file a desktop and udev expect is in place, and the desktop entry and
# AppStream metadata validate. Usage: scripts/check-install.sh [BUILD_DIR]; exit 77 when a validator is
# missing (run scripts/deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-${BUILD_DIR:-build}}" && pwd)
for tool in desktop-file-validate appstreamcli readelf; do
  command -v "$tool" >/dev/null || { echo "check-install: $tool is missing (scripts/deps.sh installs it)"; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=/opt/molvane-check
DESTDIR=$scratch/root cmake --install "$build" --prefix "$prefix" >/dev/null
root=$scratch/root$prefix
app_id=example.molvane.Molvane
failed=0
fail() { echo "check-install: $*" >&2; failed=1; }

library=$(cd "$root" && find . -name 'libTavikUI.so.*' -type f | head -n1)
[ -n "$library" ] || fail "libTavikUI.so.* is not installed"
libdir=$(dirname "$library")
expected=(
  bin/molvane bin/molvanectl
  share/molvane/config.xml share/molvane/layouts/mk71.xml share/molvane/language/1033.lan
  share/molvane/skins/theme1/app_icon.png
  "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$app_id.svg"
  lib/udev/rules.d/70-molvane.rules lib/modules-load.d/molvane-uinput.conf
  share/man/man1/molvane.1.gz share/man/man1/molvanectl.1.gz
  share/bash-completion/completions/molvanectl
  share/molvane/kwin/molvane-focus.js
  share/molvane/gnome-shell/molvane-focus@example.molvane/metadata.json
  share/molvane/gnome-shell/molvane-focus@example.molvane/extension.js
)
for size in 16 22 24 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/$app_id.png"); done
for file in "${expected[@]}"; do [ -s "$root/$file" ] || fail "missing $file"; done

# The library: a versioned SONAME, no development link; the programs: a RUNPATH relative to themselves.
soname=$(readelf -d "$root/$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ $soname =~ ^libTavikUI\.so\.[0-9]+$ ]] || fail "libTavikUI's SONAME is '$soname', not versioned"
[ -e "$root/$libdir/$soname" ] || fail "$libdir/$soname (the SONAME link) is missing"
[ ! -e "$root/$libdir/libTavikUI.so" ] || fail "the unversioned development link is installed"
for program in molvane molvanectl; do
  runpath=$(readelf -d "$root/bin/$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  [[ $runpath == '$ORIGIN/'* ]] || fail "bin/$program has RUNPATH '$runpath', not one relative to itself"
done
resolved=$(ldd "$root/bin/molvane" | awk '/libTavikUI/ {print $3}')
[[ $resolved == "$root/"* ]] || fail "bin/molvane resolves libTavikUI to '$resolved', not inside the tree"

# The programs find their data under the prefix: nothing is left in bin/, and the build tree is not used.
export XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$XDG_RUNTIME_DIR"
version=$(cd / && "$root/bin/molvane" --version) || fail "the installed molvane --version failed"
echo "installed molvane --version: $version"
devices=$(cd / && "$root/bin/molvanectl" --simulate devices) || fail "the installed molvanectl --simulate devices failed"
echo "$devices" | grep -q . || fail "the installed molvanectl --simulate devices listed nothing"
echo "$devices"

# One version everywhere: the programs (from the catalogue), the manual pages, the AppStream metadata.
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$root/share/metainfo/$app_id.metainfo.xml")
for program in molvane molvanectl; do
  said=$(cd / && "$root/bin/$program" --version) || true
  [ "${said##* }" = "$release" ] || fail "$program --version says '$said', the AppStream release is '$release'"
  zcat "$root/share/man/man1/$program.1.gz" | head -n1 | grep -qF "\"Molvane $release\"" ||
    fail "man $program's header does not give version $release"
done
# Nothing the installed program has no use for: placeholders, Windows icons, the toolkit demo's images.
clutter=$(cd "$root" && find . -name .keep -o -name '*.ico' -o -name 'demo_*' -o -name 'tavik-demo')
[ -z "$clutter" ] || fail "installed but of no use: $clutter"

desktop-file-validate "$root/share/applications/$app_id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --explain "$root/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"
bash -n "$root/share/bash-completion/completions/molvanectl" || fail "the bash completion does not parse"
# GNOME Shell refuses an extension whose metadata does not parse or names another folder.
extension=$root/share/molvane/gnome-shell/molvane-focus@example.molvane
python3 -c 'import json, os, sys; d = json.load(open(sys.argv[1])); sys.exit(d["uuid"] != os.path.basename(os.path.dirname(sys.argv[1])))' \
  "$extension/metadata.json" || fail "the GNOME Shell extension's metadata.json does not parse or names another uuid"
for page in molvane molvanectl; do
  command -v man >/dev/null || break
  out=$(zcat "$root/share/man/man1/$page.1.gz" | LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l - 2>&1 >/dev/null) || true
  [ -z "$out" ] || fail "man $page: $out"
done
[ $failed -eq 0 ] && echo "check-install: the tree under $prefix is complete and works"
exit $failed
