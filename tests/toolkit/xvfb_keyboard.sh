#!/bin/bash
# Starts tavik-demo on its keyboard page under a virtual X server and drives the keyboard picture with
# xdotool: hovering a key shows the tip window, the tip leaves the focus with the demo (a key typed next
# switches the mode), and a right-button band in the colour mode selects keys.
# usage: xvfb_keyboard.sh <tavik-demo> <work folder>; exits 77 (skipped) when xvfb-run or xdotool is missing.
set -u
. "$(dirname "$0")/xvfb_demo.sh" "$1" "$2"

# Client points: the picture's "Q" key is centred at (229, 354); the band runs from the gap above "Tab"
# (140, 330) over Q, W, A, S to (330, 420).
demo_run '
    start_demo "$work/keyboard.log" --page 6 --timeout 30
    tip_window() { tip=$(xdotool search --onlyvisible --name "^KeyboardTip Window$" 2>/dev/null | head -n 1); [ -n "$tip" ]; }
    # The pointer comes onto Q from beside it, again when a loaded server lost the first arrival.
    for attempt in 1 2 3; do
        xdotool mousemove $((left + 220)) $((top + 345))
        xdotool mousemove $((left + 229)) $((top + 354))
        wait_until -q -t 3 "" tip_window && break
        xdotool mousemove $((left + 100)) $((top + 100))
    done
    wait_until -t 1 "a tip window over the key Q" tip_window
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$tip" ] && fail "the tip window took the focus"
    xdotool key 4
    wait_until -t 10 "the key typed after the tip to reach the demo (\"Mode 103: Per-key colour\")" \
        has_line "$app_log" "^status: Mode 103: Per-key colour$"
    # The band: pressed at the gap, dragged in steps the demo can follow, released.
    xdotool mousemove $((left + 140)) $((top + 330))
    sleep 0.2 # pacing, as in click
    xdotool mousedown 3
    for step in 1 2 3 4 5 6; do
        xdotool mousemove $((left + 140 + step * 32)) $((top + 330 + step * 15))
        sleep 0.1
    done
    xdotool mouseup 3
    wait_until -t 10 "the band to select keys (\"Band selected N keys\")" \
        has_line "$app_log" "^status: Band selected [1-9][0-9]* keys$"
    kill $pid
    wait $pid
    cat "$app_log"
    echo "keyboard test passed"
'
