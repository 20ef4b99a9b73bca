#!/bin/bash
# Starts tavik-demo on a virtual X server, clicks its "Apply" button with xdotool and checks the screenshot.
# usage: xvfb_smoke.sh <tavik-demo> <work folder>; exits 77 (skipped) when xvfb-run or xdotool is missing.
set -u
. "$(dirname "$0")/xvfb_demo.sh" "$1" "$2"

# Apply (client 170,186) writes the screenshot and ends the demo. A click lost by a loaded server is sent
# again; one that landed ends the demo, so a second never reaches it.
demo_run '
    shot=$work/smoke.png
    rm -f "$shot"
    start_demo "$work/smoke.log" --screenshot-on-click "$shot" --timeout 20
    applied() { has_line "$app_log" "^clicked 10$"; }
    for attempt in 1 2 3; do
        xdotool mousemove $((left + 150)) $((top + 180)) # over the dialog first: the button sees the pointer enter
        click 170 186
        wait_until -q -t 4 "" applied && break
    done
    wait_until -t 4 "the click to reach the Apply button (\"clicked 10\")" applied
    wait_until "the demo to end after writing the screenshot" ended
    wait $pid || fail "demo failed ($?)"
    colours=$(sed -n "s/^screenshot colours //p" "$app_log")
    [ -s "$shot" ] || fail "no screenshot"
    [ "${colours:-0}" -ge 16 ] || fail "screenshot looks blank ($colours colours)"
    cat "$app_log"
    echo "smoke test passed: $colours colours"
'
