#!/bin/bash
# The lighting page of molvane --simulate on a virtual X server driven by xdotool, checked in the keyboard
# emulator: picking the static effect, a preset colour and a brightness sends the lighting report with them;
# painting two keys of the custom effect and applying sends the colour table with those two keys.
# usage: lighting_e2e.sh <molvane> <work folder>; exits 77 (skipped) when xvfb-run, xdotool or python3 is missing.
set -u
. "$(dirname "$0")/e2e_prepare.sh" "$1" "$2" 2

e2e_run '
    start_molvane "$bin" "$work/molvane.log"

    open_keyboard
    open_tab 3 323 # lighting

    # Rows of the effect list are 24 pixels from y 412: Static is the fourth, Custom the eleventh.
    click 200 496
    # The static effect carries its colour in the report: mode 3, then red, green, brightness, blue.
    ask_until "effect=03" ask emulator
    settled # the wait dialog closes after the upload
    click 866 614 # the green preset
    ask_until "effect=030000ff..00" ask emulator
    settled
    click 560 402 # brightness 2 of 5 on its slider
    ask_until "effect=030000ff0100" ask emulator
    settled

    click 200 664 # the custom effect
    ask_until "effect=0a" ask emulator
    settled
    click 866 614 # paint in green
    click 206 94  # Esc
    click 294 94  # F1
    click 676 454 # apply
    # Esc and F1 are light positions 0 and 1; the table travels in 8 reports.
    ask_until "colourreports=8 painted=0:00ff00,1:00ff00,$" ask emulator

    click 1245 35 # close
    wait_until -t 5 "the program to end after close" ended
    echo "lighting end to end: ok"
'
