#!/bin/bash
# molvane --simulate on a virtual X server driven by xdotool: the device selector opens the tab strip, each tab
# switches the page, a second start raises the first and never opens a second window, and the close button
# with exit_mode 2 ends the program with code 0.
# usage: window_e2e.sh <molvane> <work folder>; exits 77 (skipped) when xvfb-run, xdotool or python3 is missing.
set -u
. "$(dirname "$0")/e2e_prepare.sh" "$1" "$2" 1

e2e_xvfb bash -c '
    set -u
    bin=$MOLVANE_E2E_BIN; work=$MOLVANE_E2E_WORK
    . "$MOLVANE_E2E_LIB"
    start_molvane "$bin" "$work/first.log"

    [ "$(state)" = "page=0 tabs=0 visible=1" ] || fail "start: $(cat $work/state)"
    click 646 337 # the keyboard in the device selector
    expect "page=1 tabs=1 visible=1" 646 337 || fail "device click: $answer"
    for tab in "2 242" "3 323" "5 640" "1 161"; do
        set -- $tab
        click 40 $2
        expect "page=$1 tabs=1 visible=1" 40 $2 || fail "tab $1: $answer"
    done

    "$bin" --simulate >"$work/second.log" 2>&1
    [ $? -eq 0 ] || fail "second start exit code"
    grep -q "already running" "$work/second.log" || fail "second start: $(cat $work/second.log)"
    sleep 0.5
    [ "$(windows)" -eq 1 ] || fail "$(windows) windows after the second start"

    printf "[settings]\nLCID=1033\nexit_mode=2\n" >"$XDG_CONFIG_HOME/Molvane/settings.ini"
    click 1245 35 # close
    for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    kill -0 $pid 2>/dev/null && fail "still running after close with exit_mode 2"
    wait $pid; code=$?
    [ $code -eq 0 ] || fail "exit code $code"
    echo "window end to end: ok"
'
