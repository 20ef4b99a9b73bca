# Shared by the scripts that drive a program on a virtual X server with xdotool; sourced (by bash), never
# run. Outside the server: xvfb_require, xvfb_run and in_xvfb. Inside it: start_app, wait_until, fail and click,
# which use $pid (the program), $app_log (its output), $left and $top (its window's position).

# Exits 77 (skipped) when xvfb-run, xdotool or one of the other TOOLs named is missing.
xvfb_require() {
    local tool
    for tool in xvfb-run xdotool "$@"; do
        command -v "$tool" >/dev/null 2>&1 || {
            echo "$tool is not installed"
            exit 77
        }
    done
}

# Runs a command under a virtual X server, 1600x900 unless XVFB_SCREEN says otherwise. The server must not
# reset when its last client leaves: a reset between two xdotool calls refuses the connections made
# meanwhile, the program's own among them (SDL, refused, falls back to a driver that shows no window).
xvfb_run() { xvfb-run -a -s "-screen 0 ${XVFB_SCREEN:-1600x900x24} -noreset" "$@"; }

XVFB_SESSION=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/xvfb_session.sh
# in_xvfb STEPS [LIB]: runs the bash text STEPS (with set -u) on a virtual X server of its own, with this
# file's functions and those of the script LIB; what STEPS needs from outside comes in the environment.
in_xvfb() {
    XVFB_SESSION=$XVFB_SESSION XVFB_LIB=${2:-} xvfb_run bash -c '
        set -u
        . "$XVFB_SESSION"
        [ -z "$XVFB_LIB" ] || . "$XVFB_LIB"
        '"$1"
}

# fail MESSAGE: says what went wrong and what the program wrote, ends the program and the script (1).
fail() {
    echo "FAIL: $*"
    if [ -n "${app_log:-}" ]; then
        echo "--- the program's output ($app_log):"
        cat "$app_log" 2>/dev/null
        echo "---"
    fi
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
    exit 1
}

# wait_until [-t SECONDS] [-q] WHAT COMMAND [ARG...]
# Runs COMMAND every 0.1 s until it succeeds, for up to SECONDS (20: on a loaded machine a change takes a
# while to show). On time out it fails the script, saying that it waited for WHAT and what COMMAND last
# left in $answer, if anything; with -q it only returns 1 (for a caller that retries something first).
wait_until() {
    local limit=20 quiet=0
    while :; do
        case $1 in
        -t) limit=$2; shift 2 ;;
        -q) quiet=1; shift ;;
        *) break ;;
        esac
    done
    local what=$1 deadline=$((SECONDS + limit))
    shift
    answer=""
    until "$@"; do
        if [ $SECONDS -ge $deadline ]; then
            [ $quiet -eq 1 ] && return 1
            fail "waited $limit s for $what; the last answer was:
${answer:-(nothing)}"
        fi
        sleep 0.1
    done
}

running() { kill -0 "$pid" 2>/dev/null; }
ended() { ! running; }
# has_line FILE PATTERN: a line of FILE matches the extended regular expression PATTERN.
has_line() { grep -Eq -- "$2" "$1" 2>/dev/null; }

# window_position TITLE: "x y" of the first visible window whose title matches TITLE (a regular expression)
# and whose position can be read: the search can name a window that is already gone.
window_position() {
    local w pos
    for w in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
        pos=$(xdotool getwindowgeometry "$w" 2>/dev/null | sed -n "s/^ *Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p")
        [ -n "$pos" ] && echo "$pos" && return 0
    done
    return 1
}

# start_app LOG TITLE COMMAND [ARG...]: starts COMMAND with its output in LOG and waits for its window, the
# one whose title matches TITLE, for up to 60 s (a loaded machine can take long to show it); sets pid,
# app_log, left and top. Fails when the program ends first or no window shows.
start_app() {
    app_log=$1
    local title=$2 pos=""
    shift 2
    "$@" >"$app_log" 2>&1 &
    pid=$!
    shown_or_ended() { pos=$(window_position "$title") || ended; }
    wait_until -t 60 "a window titled /$title/" shown_or_ended
    if [ -z "$pos" ]; then
        wait "$pid"
        local code=$?
        pid=""
        fail "the program ended ($code) before its window titled /$title/ showed"
    fi
    read -r left top <<<"$pos"
}

# click X Y [BUTTON]: at the window's point X,Y, the left button unless told (3 is the right one). Separate
# commands with a short pacing pause: a press sent right behind the move can reach the window before it
# has taken the pointer's arrival, and be lost.
click() {
    xdotool mousemove $((left + $1)) $((top + $2))
    sleep 0.2
    xdotool click "${3:-1}"
}
