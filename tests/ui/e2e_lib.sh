# Shared steps of the window's end-to-end scripts, sourced inside their xvfb-run shell: start molvane and
# find its window, click at window coordinates, and read what the window reports through its automation
# socket. Uses $work (the script's folder) and $XDG_RUNTIME_DIR; start_molvane sets $pid, $left and $top.

fail() { echo "FAIL: $*"; kill $pid 2>/dev/null; exit 1; }

# One command to the running window's automation socket.
send() {
    python3 -c "import socket,sys; s=socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.sendall((sys.argv[2]+\"\n\").encode())" \
        "$XDG_RUNTIME_DIR/Molvane.sock" "$1"
}

# Asks the window to write report COMMAND ("state", "emulator", "macro state") into a file in $work and
# prints it; empty when no answer came within 5 s.
ask() {
    local file="$work/$(printf %s "$*" | tr " " _)"
    rm -f "$file"
    send "$* $file"
    for _ in $(seq 50); do [ -s "$file" ] && break; sleep 0.1; done
    cat "$file" 2>/dev/null
}
state() { ask state; }

# ask_until [-t SECONDS] [-q] PATTERN COMMAND [ARG...]
# Runs COMMAND (e.g. "ask emulator", or a function of the script) until a line of its output matches
# PATTERN, an extended regular expression; waits up to SECONDS (10), since on a loaded machine a click
# takes a while to show. The last output stays in $answer. On time out it fails the script with the
# pattern and the last answer, or with -q only returns 1 (for a caller that retries something first).
ask_until() {
    local limit=10 quiet=0
    while :; do
        case $1 in
        -t) limit=$2; shift 2 ;;
        -q) quiet=1; shift ;;
        *) break ;;
        esac
    done
    local pattern=$1 deadline
    shift
    deadline=$((SECONDS + limit))
    while :; do
        answer=$("$@" 2>&1)
        printf "%s\n" "$answer" | grep -Eq -- "$pattern" && return 0
        [ $SECONDS -ge $deadline ] && break
        sleep 0.2
    done
    [ $quiet -eq 1 ] && return 1
    fail "$(printf "no answer of \"%s\" matched /%s/ within %s s; the last was:\n%s" \
        "$*" "$pattern" "$limit" "${answer:-(nothing)}")"
}

# How many visible windows have the title NAME (a dialog: CustomKeyDlg, MessageBox), or the program's menus.
windows_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }
windows() { windows_named Molvane; }
menus() { windows_named "Menu Window"; }

# Separate commands: a click chained right after a move can be lost by the virtual server.
# click X Y [BUTTON]: the left button unless told (3 is the right one).
click() { xdotool mousemove $((left + $1)) $((top + $2)); sleep 0.2; xdotool click ${3:-1}; }

# Waits for the window to report exactly STATE; a click lost by a loaded virtual server is repeated
# once after 3 s (every click passed here is one that may safely land twice). Returns 1 on time out.
expect() {
    local want="^$1\$"
    ask_until -q -t 3 "$want" state && return 0
    click $2 $3
    ask_until -q -t 3 "$want" state
}

# Starts BIN --simulate with its output in LOG and waits for its window while it runs (up to 60 s: a loaded
# machine can take long to show it); sets pid, left and top.
start_molvane() {
    "$1" --simulate >"$2" 2>&1 &
    pid=$!
    local pos="" w deadline=$((SECONDS + 60))
    while kill -0 $pid 2>/dev/null && [ $SECONDS -lt $deadline ]; do
        for w in $(xdotool search --onlyvisible --name "^Molvane\$" 2>/dev/null); do
            pos=$(xdotool getwindowgeometry "$w" 2>/dev/null | sed -n "s/^ *Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p")
            [ -n "$pos" ] && break 2
        done
        sleep 0.1
    done
    [ -n "$pos" ] || fail "no window; its output: $(cat "$2")"
    set -- $pos
    left=$1
    top=$2
    sleep 1.5 # the first scan finds the emulated keyboard
}
