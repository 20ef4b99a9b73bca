#!/bin/bash
# Starts tavik-demo on its lists page under a virtual X server, clicks the name field and types into it with
# xdotool; the typed text must come back on the demo's status output.
# usage: xvfb_typing.sh <tavik-demo> <work folder>; exits 77 (skipped) when xvfb-run or xdotool is missing.
set -u
. "$(dirname "$0")/xvfb_demo.sh" "$1" "$2"

demo_run '
    start_demo "$work/typing.log" --page 5 --timeout 40
    # Click the name field (client 600,186) until it reports that its editor opened: a loaded machine can
    # lose the first click.
    editing() { has_line "$app_log" "^status: Control 92: notification 30$"; }
    for attempt in 1 2 3 4 5; do
        xdotool mousemove $((left + 590)) $((top + 180))
        click 600 186
        wait_until -q -t 2 "" editing && break
    done
    wait_until -t 2 "the name field to open its editor (\"Control 92: notification 30\")" editing
    xdotool type --delay 60 "Hello 42"
    wait_until -t 10 "the typed text to reach the field (\"Name: Hello 42\")" has_line "$app_log" "^status: Name: Hello 42$"
    kill $pid
    wait $pid
    cat "$app_log"
    echo "typing test passed"
'
