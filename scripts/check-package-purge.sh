#!/usr/bin/env bash
# Installs a molvane .deb, uses it, purges it, and fails when the system's file list afterwards differs
# from the one before (a file left behind or one of the system's taken away). Needs root and a system
# without molvane installed and with its dependencies present (scripts/deps.sh brings them), as in CI.
# Usage: sudo scripts/check-package-purge.sh FILE.deb
set -euo pipefail
deb=$(realpath "$1")
[ "$(id -u)" -eq 0 ] || { echo "check-package-purge: run as root" >&2; exit 1; }
if dpkg-query -W -f='${Status}' molvane 2>/dev/null | grep -q 'installed\|config-files'; then
  echo "check-package-purge: molvane is installed here already; this check needs a system without it" >&2
  exit 1
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "check-package-purge: $*" >&2; failed=1; }

# Left out: scratch and log space, the package manager's own records, the homes (the program's data
# there is the user's, as with any package), and the caches other packages' triggers rebuild whenever
# any package adds a manual page, an icon, a desktop entry or AppStream metadata.
# Only the system's own folders are listed, so builds elsewhere on the machine do not count.
snapshot() {
  local roots=()
  for folder in /bin /boot /etc /lib /lib32 /lib64 /libx32 /opt /sbin /srv /usr /var; do
    if [ -d "$folder" ] && [ ! -L "$folder" ]; then roots+=("$folder"); fi
  done
  find "${roots[@]}" -xdev \( -path /var/tmp -o -path /var/log -o -path /var/lib/dpkg -o -path /var/lib/apt \
    -o -path /var/cache/apt -o -path /var/cache/man -o -path /var/cache/app-info -o -path /var/cache/swcatalog \
    -o -path /usr/share/icons/hicolor/icon-theme.cache -o -path /usr/share/applications/mimeinfo.cache \) \
    -prune -o -print | LC_ALL=C sort
}
snapshot >"$scratch/before"

dpkg -i "$deb" >"$scratch/install.log" 2>&1 || {
  cat "$scratch/install.log"
  dpkg --purge molvane >/dev/null 2>&1 || true
  echo "check-package-purge: dpkg -i failed (dependencies missing? scripts/deps.sh installs them)" >&2
  exit 1
}
grep -i 'molvane:' "$scratch/install.log" || true

# Use it as its user would, with a home of its own: the programs, the emulated keyboard, a profile in
# the database, the doctor, the manual page.
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_DATA_HOME=$scratch/home/.local/share
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
cd "$HOME"
molvane --version || fail "molvane --version failed"
molvanectl --version || fail "molvanectl --version failed"
molvanectl --simulate devices || fail "molvanectl --simulate devices failed"
molvanectl --simulate profile add "Purge check" || fail "molvanectl --simulate profile add failed"
molvanectl --simulate profiles | grep -q "Purge check" || fail "the profile just added is not listed"
status=0
molvanectl --simulate doctor >/dev/null || status=$? # fails without a desktop; it must only not crash
[ $status -lt 128 ] || fail "molvanectl doctor crashed (exit $status)"
[ -f /usr/lib/udev/rules.d/70-molvane.rules ] || fail "the udev rules are not installed"
if command -v man >/dev/null; then man -w molvanectl >/dev/null || fail "man molvanectl is not found"; fi
cd /

dpkg --purge molvane >"$scratch/purge.log" 2>&1 || { cat "$scratch/purge.log"; fail "dpkg --purge failed"; }
snapshot >"$scratch/after"
if ! diff -u "$scratch/before" "$scratch/after" >"$scratch/diff"; then
  fail "the file list changed from installing, using and purging:"
  grep '^[-+]/' "$scratch/diff" >&2
fi
[ $failed -eq 0 ] && echo "check-package-purge: installed, used and purged; nothing left behind"
exit $failed
