#!/usr/bin/env bash
# Checks a molvane .deb: every file the install tree promises is in it and no clutter, its dependencies
# were computed (not empty), its version is the one the programs and manual pages give, its maintainer
# scripts are the udev/uinput ones, and unpacked into a scratch root its programs resolve every library
# and run. Usage: scripts/check-package.sh FILE.deb
set -euo pipefail
deb=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "check-package: $*" >&2; failed=1; }
app_id=example.molvane.Molvane

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|')
expected=(
  /usr/bin/molvane /usr/bin/molvanectl
  /usr/share/molvane/config.xml /usr/share/molvane/skins/theme1/app_icon.png
  "/usr/share/applications/$app_id.desktop" "/usr/share/metainfo/$app_id.metainfo.xml"
  "/usr/share/icons/hicolor/scalable/apps/$app_id.svg" "/usr/share/icons/hicolor/256x256/apps/$app_id.png"
  "/usr/share/icons/hicolor/16x16/apps/$app_id.png"
  /usr/lib/udev/rules.d/70-molvane.rules /usr/lib/modules-load.d/molvane-uinput.conf
  /usr/share/man/man1/molvane.1.gz /usr/share/man/man1/molvanectl.1.gz
  /usr/share/bash-completion/completions/molvanectl
  /usr/share/doc/molvane/copyright /usr/share/doc/molvane/changelog.Debian.gz
)
for file in "${expected[@]}"; do grep -qxF "$file" <<<"$contents" || fail "missing $file"; done
grep -qE '^/usr/lib/.*molvane/libTavikUI\.so\.[0-9]+' <<<"$contents" || fail "missing libTavikUI.so.N"
# Nothing a user of the package has no use for: placeholders, Windows icons, the toolkit demo's images.
clutter=$(grep -E '/\.keep$|\.ico$|/demo_|tavik-demo' <<<"$contents" || true)
[ -z "$clutter" ] || fail "clutter in the package: $clutter"

depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libsdl2 libcairo2 libsqlite3; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library (dpkg-shlibdeps did not run?)"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -x -C "$scratch" ./postinst
grep -q 'udevadm control --reload' "$scratch/postinst" || fail "postinst does not reload the udev rules"
grep -q 'modprobe uinput' "$scratch/postinst" || fail "postinst does not load uinput"
# Re-triggering every input device would replay events of the user's other keyboards and mice.
grep -E 'udevadm trigger' "$scratch/postinst" | grep -vq -- '--parent-match\|/misc/uinput' &&
  fail "postinst triggers more than this vendor's devices and uinput"
dpkg-deb --contents "$deb" | awk '$1 ~ /s/ {print $6}' | grep . && fail "a file is setuid or setgid"

# Unpacked into a scratch root the programs resolve every library and find their data there.
dpkg-deb -x "$deb" "$scratch/root"
for program in molvane molvanectl; do
  missing=$(ldd "$scratch/root/usr/bin/$program" | grep 'not found' || true)
  [ -z "$missing" ] || fail "$program: $missing"
done
ldd "$scratch/root/usr/bin/molvane" | grep -q "=> $scratch/root/usr/.*libTavikUI" ||
  fail "molvane does not take libTavikUI from its own tree"
export XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$XDG_RUNTIME_DIR"
(cd / && "$scratch/root/usr/bin/molvanectl" --simulate devices) || fail "the packaged molvanectl --simulate devices failed"
upstream=$(dpkg-deb --field "$deb" Version | sed 's/-[^-]*$//')
for program in molvane molvanectl; do
  said=$(cd / && "$scratch/root/usr/bin/$program" --version) || fail "the packaged $program --version failed"
  [ "${said##* }" = "$upstream" ] || fail "$program --version says '$said', the package is $upstream"
  header=$(zcat "$scratch/root/usr/share/man/man1/$program.1.gz" | head -n1)
  [[ $header == *"Molvane $upstream"* ]] || fail "man $program gives another version: $header"
done
grep -q "<release version=\"$upstream\"" "$scratch/root/usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "the AppStream metadata's release is not $upstream"
[ $failed -eq 0 ] && echo "check-package: $(basename "$deb") holds the whole tree and its programs run"
exit $failed
