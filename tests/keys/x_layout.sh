#!/usr/bin/env bash
# The layout typer against a real X server that types German while the session's fallback settings
# say US. The server starts with German as its default layout, from a private copy of the XKB data
# whose "us" symbols are the German ones (Xvfb ignores setxkbmap's changes at run time). Exit 77
# (skipped) without Xvfb or the XKB data.
#   tests/keys/x_layout.sh KEYS_TESTS WORK_DIR
set -euo pipefail
tests="$1"
work="$2"
xkb=/usr/share/X11/xkb
command -v xvfb-run >/dev/null || {
  echo "SKIPPED: xvfb-run is not installed (scripts/deps.sh installs xvfb)"
  exit 77
}
[ -f "$xkb/symbols/de" ] || {
  echo "SKIPPED: $xkb/symbols/de is missing (scripts/deps.sh installs xkb-data)"
  exit 77
}
rm -rf "$work"
mkdir -p "$work"
cp -rs "$xkb" "$work/xkb"
rm "$work/xkb/symbols/us"
cp "$xkb/symbols/de" "$work/xkb/symbols/us"
# -noreset: between two tests the server would reset and refuse the next test's connection.
MOLVANE_X_LAYOUT=German XKB_DEFAULT_LAYOUT=us \
  exec xvfb-run -a -s "-xkbdir $work/xkb -noreset" "$tests" --gtest_filter='LayoutTyperOnX.*'
