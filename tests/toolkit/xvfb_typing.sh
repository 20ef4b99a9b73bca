#!/bin/sh
# Starts tavik-demo on its lists page under a virtual X server, clicks the name field and types into it with
# xdotool; the typed text must come back on the demo's status output.
# usage: xvfb_typing.sh <tavik-demo> <work folder>; exits 77 (skipped) when xvfb-run or xdotool is missing.
set -u
demo=$1
work=$2
XVFB_LIB=$(dirname "$0")/xvfb_lib.sh
export XVFB_LIB
. "$XVFB_LIB"
xvfb_require "$work"
log=$work/typing.log
rm -f "$log"

# Inside the server: start the demo, wait for its window, click the name field (client 600,186), type.
xvfb_run sh -c '
    "$1" --page 5 --timeout 40 >"$2" 2>&1 &
    pid=$!
    . "$XVFB_LIB"
    pos=$(demo_window_position $pid)
    if [ -z "$pos" ]; then no_demo_window $pid "$2"; exit 1; fi
    log=$2
    set -- $pos
    # Click the field until it reports that its editor opened (a loaded machine can lose the first click).
    for attempt in 1 2 3 4 5; do
        sleep 0.5
        xdotool mousemove $(($1 + 590)) $(($2 + 180))
        sleep 0.2
        xdotool mousemove $(($1 + 600)) $(($2 + 186))
        sleep 0.3
        xdotool click 1
        for i in $(seq 20); do
            grep -q "^status: Control 92: notification 30$" "$log" && break 2
            sleep 0.1
        done
    done
    xdotool type --delay 60 "Hello 42"
    for i in $(seq 100); do
        grep -q "^status: Name: Hello 42$" "$log" && break
        sleep 0.1
    done
    kill $pid
    wait $pid
    exit 0
' typing "$demo" "$log"
status=$?
cat "$log"
[ $status -eq 0 ] || { echo "demo failed ($status)"; exit 1; }
grep -q "^status: Name: Hello 42$" "$log" || { echo "the typed text did not reach the field"; exit 1; }
echo "typing test passed"
