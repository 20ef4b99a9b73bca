#!/bin/sh
# Runs the X11 focus tests on a virtual X server; exits 77 (skipped) when xvfb-run is missing.
# usage: xvfb_focus.sh <focus_x11_tests> [gtest arguments]
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "xvfb-run is not installed"
    exit 77
fi
# -noreset: the server would reset between two tests when the last client leaves, refusing the next.
exec xvfb-run -a -s "-screen 0 640x480x24 -noreset" "$@"
