#!/bin/sh
# Starts tavik-demo on a virtual X server, clicks its "Apply" button with xdotool and checks the screenshot.
# usage: xvfb_smoke.sh <tavik-demo> <work folder>; exits 77 (skipped) when xvfb-run or xdotool is missing.
set -u
demo=$1
work=$2
XVFB_LIB=$(dirname "$0")/xvfb_lib.sh
export XVFB_LIB
. "$XVFB_LIB"
xvfb_require "$work"
shot=$work/smoke.png
log=$work/smoke.log
rm -f "$shot" "$log"

# Inside the server: start the demo, wait for its window, click "Apply" (client 170,186), wait for the exit.
xvfb_run sh -c '
    "$1" --screenshot-on-click "$2" --timeout 20 >"$3" 2>&1 &
    pid=$!
    . "$XVFB_LIB"
    pos=$(demo_window_position $pid)
    if [ -z "$pos" ]; then no_demo_window $pid "$3"; exit 1; fi
    set -- $pos
    sleep 0.5
    # Separate commands: a click chained right after a move can be lost by the virtual server.
    xdotool mousemove $(($1 + 150)) $(($2 + 180))
    sleep 0.2
    xdotool mousemove $(($1 + 170)) $(($2 + 186))
    sleep 0.3
    xdotool click 1
    wait $pid
' smoke "$demo" "$shot" "$log"
status=$?
cat "$log"
[ $status -eq 0 ] || { echo "demo failed ($status)"; exit 1; }
grep -q "^clicked 10$" "$log" || { echo "the click did not reach the button"; exit 1; }
colours=$(sed -n 's/^screenshot colours //p' "$log")
[ -s "$shot" ] || { echo "no screenshot"; exit 1; }
[ "${colours:-0}" -ge 16 ] || { echo "screenshot looks blank ($colours colours)"; exit 1; }
echo "smoke test passed: $colours colours"
