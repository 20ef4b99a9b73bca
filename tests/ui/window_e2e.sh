#!/bin/bash
# molvane --simulate on a virtual X server driven by xdotool: the device selector opens the tab strip, each tab
# switches the page, a second start raises the first and never opens a second window, and the close button
# with exit_mode 2 ends the program with code 0.
# usage: window_e2e.sh <molvane> <work folder>; exits 77 (skipped) when xvfb-run, xdotool or python3 is missing.
set -u
. "$(dirname "$0")/e2e_prepare.sh" "$1" "$2" 1

e2e_run '
    start_molvane "$bin" "$work/first.log"
    [ "$(state)" = "page=0 tabs=0 visible=1" ] || fail "start: $(cat $work/state)"
    open_keyboard
    for tab in "2 242" "3 323" "5 640" "1 161"; do
        open_tab $tab
    done

    # The second start has ended by now, and a window of its own would have gone with it: the first stays
    # the only one, and shown.
    "$bin" --simulate >"$work/second.log" 2>&1
    [ $? -eq 0 ] || fail "second start exit code"
    grep -q "already running" "$work/second.log" || fail "second start: $(cat $work/second.log)"
    ask_until -t 5 "^1$" windows
    [ "$(state)" = "page=1 tabs=1 visible=1" ] || fail "after the second start: $(cat $work/state)"

    printf "[settings]\nLCID=1033\nexit_mode=2\n" >"$XDG_CONFIG_HOME/Molvane/settings.ini"
    click 1245 35 # close
    wait_until -t 5 "the program to end after close with exit_mode 2" ended
    wait $pid; code=$?
    [ $code -eq 0 ] || fail "exit code $code"
    echo "window end to end: ok"
'
