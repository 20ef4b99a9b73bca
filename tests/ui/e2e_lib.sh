# Shared steps of the window's end-to-end scripts, sourced inside their xvfb-run shell: start molvane and
# wait for its window and keyboard, and read what the window reports through its automation socket; the
# waits, clicks and fail come from xvfb_session.sh, sourced before. Uses $work (the script's folder) and
# $XDG_RUNTIME_DIR.

# python3 can be a version manager's shim that takes a second or more to start on a loaded machine: its
# interpreter is found once and started directly for every command.
E2E_PYTHON=${E2E_PYTHON:-$(python3 -c "import sys; print(sys.executable)")}

# One command to the running window's automation socket.
send() {
    "$E2E_PYTHON" -c "import socket,sys; s=socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.sendall((sys.argv[2]+\"\n\").encode())" \
        "$XDG_RUNTIME_DIR/Molvane.sock" "$1"
}

# Asks the window to write report COMMAND ("state", "keyboard", "emulator", "macro state") into a file in
# $work and prints it; empty when no answer came within 5 s.
ask() {
    local file="$work/$(printf %s "$*" | tr " " _)"
    rm -f "$file"
    send "$* $file"
    wait_until -q -t 5 "" test -s "$file"
    cat "$file" 2>/dev/null
}
state() { ask state; }

# ask_until [wait_until's options] PATTERN COMMAND [ARG...]
# Runs COMMAND (e.g. "ask emulator", or a function of the script) until a line of its output matches
# PATTERN, an extended regular expression; waits up to 10 s unless told, since on a loaded machine a click
# takes a while to show. The last output stays in $answer.
ask_until() {
    local options=(-t 10)
    while [ "$1" = -q ] || [ "$1" = -t ]; do
        [ "$1" = -q ] && options+=(-q) && shift && continue
        options+=(-t "$2") && shift 2
    done
    local pattern=$1
    shift
    answer_matches() {
        answer=$("$@" 2>&1)
        printf "%s\n" "$answer" | grep -Eq -- "$pattern"
    }
    wait_until "${options[@]}" "an answer of \"$*\" matching /$pattern/" answer_matches "$@"
}

# How many visible windows have the title NAME (a dialog: CustomKeyDlg, MessageBox), or the program's menus.
windows_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }
windows() { windows_named Molvane; }
menus() { windows_named "Menu Window"; }

# focus_window TITLE: gives the keyboard focus to the visible window titled TITLE, so that keys typed next
# go to it, and waits until the server has moved it there. Returns 1 when there is no such window.
focus_window() {
    local w
    w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$w" ] || return 1
    xdotool windowfocus --sync "$w" 2>/dev/null || xdotool windowfocus "$w"
    focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$w" ]; }
    wait_until -q -t 5 "" focused
}

# The keyboard in the device selector opens its pages at the first, the keys; open_tab PAGE Y clicks the
# tab at height Y in the strip, which shows PAGE.
open_keyboard() {
    click 646 337
    expect "page=1 tabs=1 visible=1" 646 337 || fail "device click: $answer"
}
open_tab() {
    click 40 "$2"
    expect "page=$1 tabs=1 visible=1" 40 "$2" || fail "tab $1: $answer"
}

# Waits for the window to report exactly STATE; a click lost by a loaded virtual server is repeated
# once after 3 s (every click passed here is one that may safely land twice). Returns 1 on time out.
expect() {
    local want="^$1\$"
    ask_until -q -t 3 "$want" state && return 0
    click $2 $3
    ask_until -q -t 3 "$want" state
}

# The window is idle again: no upload's wait dialog open, which would take the next click.
settled() { ask_until -t 20 "waiting=0" ask keyboard; }

# Starts BIN --simulate with its output in LOG, waits for its window and for the first scan to show the
# emulated keyboard (which a click on the device selector needs); sets pid, app_log, left and top.
start_molvane() {
    start_app "$2" "^Molvane\$" "$1" --simulate
    ask_until -t 30 "^scanned=1 usable=1 " ask keyboard
}
