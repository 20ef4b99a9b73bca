#!/bin/bash
# molvane --simulate on a virtual X server driven by xdotool: on the macro page a new macro is recorded
# from keys typed with xdotool (the input nodes cannot be read here, so the window's own keys are
# recorded and the page says so), and molvanectl finds the recorded events in the database; then the
# keyboard page assigns it to a key and a profile deletion writes it into the keyboard emulator's slot.
# usage: macro_e2e.sh <molvane> <work folder>; exits 77 (skipped) when xvfb-run, xdotool or python3 is missing.
set -u
. "$(dirname "$0")/e2e_prepare.sh" "$1" "$2" 1

e2e_run '
    # "ask macro state" gives the macro page'"'"'s own report: "mode=M windowkeys=W macros=N selected=ID events=E note=V", then one
    # line per shown event (name, type, key code, pause).
    start_molvane "$bin" "$work/molvane.log"

    open_keyboard
    open_tab 2 242 # macros

    click 160 578 # New
    ask_until "macros=1 selected=[1-9]" ask macro state
    id=$(ask macro state | head -1 | sed -n "s/.*selected=\([0-9]*\).*/\1/p")
    click 917 181 # No Delays: every pause 0, so the check below does not depend on timing
    click 1057 306 # Start Recording
    ask_until "mode=1 windowkeys=1 .* note=1" ask macro state

    focus_window Molvane
    xdotool key --delay 120 a b Tab
    ask_until "events=6" ask macro state
    click 1057 306 # Stop Recording
    ask_until "mode=0 .* note=0" ask macro state

    shown=$(ask macro state | tail -n +2 | tr "\n" ";")
    [ "$shown" = "A 2 65 0;A 3 65 0;B 2 66 0;B 3 66 0;Tab 2 9 0;Tab 3 9 0;" ] || fail "shown: $shown"
    "$ctl" macro show "$id" >"$work/stored" 2>&1 || fail "molvanectl: $(cat $work/stored)"
    stored=$(sed -n "s/^ *\(down\|up\) *\(.*\) then \([0-9]*\) ms$/\1 \2 \3/p" "$work/stored" | tr "\n" ";")
    [ "$stored" = "down A (65) 0;up A (65) 0;down B (66) 0;up B (66) 0;down Tab (9) 0;up Tab (9) 0;" ] ||
        fail "stored: $(cat $work/stored)"

    # On the keyboard page the macro goes to F5 of Profile 2 through the key'"'"'s menu and the assignment
    # dialog; deleting Profile 3 then makes Profile 2 current and writes its keys into the keyboard.
    open_tab 1 161 # keys
    click 174 489 # Profile 2, current at once; the upload of its keys holds the window a moment
    ask_until "^\* *[0-9]+	Profile 2$" "$ctl" profiles
    settled
    click 491 97 3 # F5 with the right button: its menu opens at the pointer
    ask_until "^1$" menus
    click 591 158 # the menu'"'"'s second item, Macro
    ask_until "^1$" windows_named CustomKeyDlg
    click 860 508 # Apply, the recorded macro chosen as the only one
    ask_until "^0$" windows_named CustomKeyDlg
    "$ctl" keys >"$work/keys" 2>&1 || fail "molvanectl keys: $(cat $work/keys)"
    grep -Pq "^0x3E\tF5\tmacro $id\t" "$work/keys" || fail "assigned: $(cat $work/keys)"
    click 174 521 # Profile 3
    ask_until "^\* *[0-9]+	Profile 3$" "$ctl" profiles
    settled
    click 154 417 # Delete
    ask_until "^1$" windows_named MessageBox
    click 569 434 # Yes
    # One macro slot for F5 (key code 62), played once, with the usages of A, B and Tab, each pressed and
    # then released (bit 7 of the timing byte); a pause of 0 travels as the shortest one, 10 ms.
    ask_until "^macroslot=1 key=62 times=1 events=04:01,04:81,05:01,05:81,2b:01,2b:81,$" ask emulator

    kill $pid 2>/dev/null; wait $pid 2>/dev/null
    echo "macro end to end: ok"
'
