#!/bin/sh
# Starts tavik-demo on its keyboard page under a virtual X server and drives the keyboard picture with
# xdotool: hovering a key shows the tip window, the tip leaves the focus with the demo (a key typed next
# switches the mode), and a right-button band in the colour mode selects keys.
# usage: xvfb_keyboard.sh <tavik-demo> <work folder>; exits 77 (skipped) when xvfb-run or xdotool is missing.
set -u
demo=$1
work=$2
XVFB_LIB=$(dirname "$0")/xvfb_lib.sh
export XVFB_LIB
. "$XVFB_LIB"
xvfb_require "$work"
log=$work/keyboard.log
notes=$work/keyboard.notes
rm -f "$log" "$notes"

# Client points: the picture's "Q" key is centred at (229, 354); the band runs from the gap above "Tab"
# (140, 330) over Q, W, A, S to (330, 420).
xvfb_run sh -c '
    "$1" --page 6 --timeout 30 >"$2" 2>&1 &
    pid=$!
    . "$XVFB_LIB"
    pos=$(demo_window_position $pid)
    if [ -z "$pos" ]; then no_demo_window $pid "$2"; exit 1; fi
    notes=$3
    set -- $pos "$2"
    sleep 0.5
    xdotool mousemove $(($1 + 220)) $(($2 + 345))
    sleep 0.2
    xdotool mousemove $(($1 + 229)) $(($2 + 354))
    tip=""
    for i in $(seq 30); do
        tip=$(xdotool search --onlyvisible --name "^KeyboardTip Window$" 2>/dev/null | head -n 1)
        [ -n "$tip" ] && break
        sleep 0.1
    done
    if [ -n "$tip" ]; then echo "tip shown" >>"$notes"; else echo "no tip" >>"$notes"; fi
    focus=$(xdotool getwindowfocus 2>/dev/null)
    [ -n "$tip" ] && [ "$focus" = "$tip" ] && echo "the tip took the focus" >>"$notes"
    xdotool key 4
    sleep 0.5
    xdotool mousemove $(($1 + 140)) $(($2 + 330))
    sleep 0.2
    xdotool mousedown 3
    for step in 1 2 3 4 5 6; do
        xdotool mousemove $(($1 + 140 + step * 32)) $(($2 + 330 + step * 15))
        sleep 0.1
    done
    xdotool mouseup 3
    for i in $(seq 50); do
        grep -q "^status: Band selected [1-9][0-9]* keys$" "$3" && break
        sleep 0.1
    done
    kill $pid
    wait $pid
    exit 0
' keyboard "$demo" "$log" "$notes"
status=$?
cat "$log" "$notes"
[ $status -eq 0 ] || { echo "demo failed ($status)"; exit 1; }
grep -q "^tip shown$" "$notes" || { echo "hovering a key showed no tip"; exit 1; }
if grep -q "^the tip took the focus$" "$notes"; then echo "the tip window took the focus"; exit 1; fi
grep -q "^status: Mode 103: Per-key colour$" "$log" || { echo "the key typed after the tip did not reach the demo"; exit 1; }
grep -q "^status: Band selected [1-9][0-9]* keys$" "$log" || { echo "the band selected no keys"; exit 1; }
echo "keyboard test passed"
