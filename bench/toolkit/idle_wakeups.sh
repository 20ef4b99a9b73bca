#!/bin/bash
# Counts the context switches of a shown, static tavik-demo over 10 s (all its threads) on a virtual X server.
# usage: idle_wakeups.sh <tavik-demo>; exits 77 when xvfb-run or xdotool is missing.
set -u
. "$(dirname "$0")/../../tests/xvfb_session.sh"
xvfb_require
log=$(mktemp)
trap 'rm -f "$log"' EXIT
IDLE_DEMO=$1 IDLE_LOG=$log in_xvfb '
    start_app "$IDLE_LOG" "TavikUI demo" "$IDLE_DEMO" --timeout 30
    switches() {
        local total=0 n f
        for f in /proc/$pid/task/*/status; do
            n=$(awk "/ctxt_switches/ { s += \$2 } END { print s }" "$f")
            total=$((total + n))
        done
        echo $total
    }
    # Static: its window shown and its first frames painted, which shows as half a second without a switch
    # (given up after 5 s, for a demo that never goes quiet: then that is what is counted).
    quiet() {
        local first
        first=$(switches)
        sleep 0.5
        [ "$(switches)" = "$first" ]
    }
    wait_until -q -t 5 "" quiet
    before=$(switches)
    sleep 10 # the span measured
    after=$(switches)
    kill $pid
    echo "context switches over 10 s: $((after - before)) ($(echo "scale=2; ($after - $before) / 10" | bc 2>/dev/null || echo "?") per second)"
'
