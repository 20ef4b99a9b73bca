#!/bin/bash
# The keyboard page of molvane --simulate on a virtual X server driven by xdotool, each step checked in the
# database (molvanectl on the same data) and in the keyboard emulator: a profile is added and renamed in place;
# F2 gets the key C through the function picker; the profile is exported and imported back through the path
# dialog (there is no desktop portal and no zenity or kdialog here); deleting the renamed profile makes the
# imported one current and rewrites the keyboard's key tables with its F2. Until that deletion the keyboard's
# own tables stay untouched: the other changes live in the software filter. Last, the programs the current
# profile follows are typed into their dialog, one a line, and stored as typed.
# usage: keyboard_e2e.sh <molvane> <work folder>; exits 77 (skipped) when xvfb-run, xdotool or python3 is missing.
set -u
. "$(dirname "$0")/e2e_prepare.sh" "$1" "$2" 2

# The file chooser's fallback chain ends at our own path dialog: no session bus, and a PATH without zenity
# or kdialog for the program alone. HOME is where the path dialog starts.
mkdir -p "$work/home" "$work/nobin"
printf '#!/bin/sh\nexec /usr/bin/env -u DBUS_SESSION_BUS_ADDRESS PATH="%s" "%s" "$@"\n' "$work/nobin" "$molvane" \
    >"$work/molvane"
chmod +x "$work/molvane"
export HOME=$work/home MOLVANE_E2E_BIN=$work/molvane

e2e_run '
    profiles() { "$ctl" profiles; }
    keys() { "$ctl" keys; }
    # The current profile'"'"'s id, as molvanectl marks it.
    current() { profiles | sed -n "s/^\* *\([0-9]*\).*/\1/p"; }
    # The keyboard'"'"'s own key tables are empty: no remap or macro slot holds a key.
    untouched() { ask_until -t 2 "^effect=" ask emulator; ! printf "%s\n" "$answer" | grep -Eq "^(remap|macro)slot="; }
    # twice STEP...: runs STEP (which clicks and then checks quietly) a second time when the first try
    # did not show; a loaded virtual server can lose a click. Only for steps that may safely land twice.
    twice() { "$@" && return 0; "$@"; }
    start_molvane "$bin" "$work/molvane.log"

    open_keyboard
    ask_until "^  3	Profile 3" profiles
    first=$(current)
    untouched || fail "tables before any change: $answer"

    # Add (not repeated: a second click would add a fifth): a fourth profile, current at once.
    click 115 417
    ask_until "^\* *[0-9]+	Profile 4$" profiles
    added=$(current)
    [ "$added" != "$first" ] || fail "the added profile is not current"
    untouched || fail "adding wrote the key tables: $answer"

    # In-place rename of the selected row: the whole name starts selected, typing replaces it.
    rename() {
        click 195 417 # the editor opens over the row as the click is taken, before the keys typed next
        focus_window Molvane || return 1
        xdotool type --delay 80 Work
        xdotool key Return
        ask_until -q -t 4 "^\* *$added	Work$" profiles
    }
    twice rename || fail "rename: $(profiles)"
    untouched || fail "renaming wrote the key tables: $answer"

    # F2 on the keyboard picture, then C in the picker: a key assignment of the current profile.
    assign() {
        click 338 97
        click 565 620
        ask_until -q -t 4 "^0x3B	F2	key 6	C$" keys
    }
    twice assign || fail "picker: $(keys)"
    untouched || fail "the picker wrote the key tables: $answer"

    # Export through the path dialog: it offers the profile'"'"'s name in the home folder; Enter takes it.
    path_dialog() {
        click $1 417
        ask_until -q -t 4 "^1$" windows_named FilePathDlg
    }
    twice path_dialog 275 || fail "no path dialog for the export"
    focus_window FilePathDlg || fail "no path dialog to type into"
    xdotool key Return
    wait_until -q -t 5 "" test -s "$HOME/Work.xml" || fail "nothing exported: $(ls -la "$HOME")"
    grep -q "<profileinfo name=\"Work\"/>" "$HOME/Work.xml" &&
        grep -q "key_code=\"59\" .* macro_type=\"2\" macro_value=\"6\"" "$HOME/Work.xml" ||
        fail "export: $(head -c 600 "$HOME/Work.xml")"

    # Import it back: the dialog starts in the folder used last; the name is typed after it.
    ask_until -t 5 "^0$" windows_named FilePathDlg
    twice path_dialog 235 || fail "no path dialog for the import"
    focus_window FilePathDlg || fail "no path dialog to type into"
    xdotool type --delay 60 Work.xml
    xdotool key Return
    # The renamed profile is also called Work: wait for a current Work that is not it.
    imported_current() { profiles | grep -E "^\* *[0-9]+	Work$" | grep -Ev "^\* *$added	"; }
    ask_until "Work$" imported_current
    imported=$(current)
    [ "$imported" != "$added" ] || fail "the import made no new profile: $(profiles)"
    ask_until "^0x3B	F2	key 6	C$" keys
    untouched || fail "importing wrote the key tables: $answer"

    # Delete the renamed profile (fourth row) after the question: the imported one moves into its place and
    # becomes current, and the keyboard receives its F2.
    select_row() {
        click 200 553
        ask_until -q -t 4 "^\* *$added	Work$" profiles
    }
    twice select_row || fail "select: $(profiles)"
    question() {
        click 155 417
        ask_until -q -t 4 "^1$" windows_named MessageBox
    }
    twice question || fail "no question before the deletion"
    confirm() {
        click 570 435
        ask_until -q -t 4 "^\* *$imported	Work$" profiles
    }
    twice confirm || fail "deletion: $(profiles)"
    profiles | grep -q "^[* ] *$added	" && fail "the deleted profile is still stored: $(profiles)"
    [ "$(profiles | wc -l)" -eq 4 ] || fail "profiles after the deletion: $(profiles)"
    ask_until "^remapslot=1 key=59 value=6$" ask emulator

    # The programs of the current profile: the button under the list opens their dialog, which starts in
    # the field; Return starts the next line, and OK stores them.
    programs_dialog() {
        click 325 687
        ask_until -q -t 4 "^1$" windows_named ProgramListDlg
    }
    twice programs_dialog || fail "no program list dialog"
    focus_window ProgramListDlg || fail "no program list dialog to type into"
    xdotool type --delay 60 steam
    xdotool key Return
    xdotool type --delay 60 "My Game"
    click 570 537
    json() { "$ctl" profiles --json; }
    ask_until "\"id\": $imported, [^}]*\"programs\": \[\"steam\", \"My Game\"\]" json
    ask_until -t 4 "^0$" windows_named ProgramListDlg

    kill $pid 2>/dev/null; wait $pid 2>/dev/null
    echo "keyboard end to end: ok"
'
