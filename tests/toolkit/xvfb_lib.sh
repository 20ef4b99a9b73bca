# Shared by the toolkit's tests under a virtual X server; sourced, never run.

# Exits 77 (skipped) when xvfb-run or xdotool is missing; otherwise makes the work folder `$1`.
xvfb_require() {
    if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v xdotool >/dev/null 2>&1; then
        echo "xvfb-run or xdotool is not installed"
        exit 77
    fi
    mkdir -p "$1"
}

# Runs a command under a 1600x900 virtual X server. The server must not reset when its last client leaves:
# a reset between two xdotool calls refuses the connections made meanwhile, and SDL, refused, would fall
# back to a driver that shows no window at all.
xvfb_run() {
    xvfb-run -a -s "-screen 0 1600x900x24 -noreset" "$@"
}

# Inside the server: prints "x y", the position of the window of the demo running as PID, once it shows, or
# nothing when the demo ends first; the demo's own --timeout bounds the wait, which a loaded machine needs.
demo_window_position() {
    # The search can name a window that is already gone; take the first whose position can be read.
    pos=""
    while kill -0 "$1" 2>/dev/null; do
        for w in $(xdotool search --onlyvisible --name "TavikUI demo" 2>/dev/null); do
            pos=$(xdotool getwindowgeometry "$w" 2>/dev/null | sed -n "s/^ *Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p")
            [ -n "$pos" ] && break 2
        done
        sleep 0.1
    done
    echo "$pos"
}

# Inside the server, when demo_window_position found nothing: ends demo PID and writes to LOG whether it was
# still running (a window the server never showed) or had ended by itself (a crash at start).
no_demo_window() {
    if kill -0 "$1" 2>/dev/null; then
        kill "$1"
        echo "no demo window (the demo was running)" >>"$2"
    else
        wait "$1"
        echo "no demo window (the demo had ended with $?)" >>"$2"
    fi
}
