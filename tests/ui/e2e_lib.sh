# Shared steps of the window's end-to-end scripts, sourced inside their xvfb-run shell: start molvane and
# find its window, click at window coordinates, and read what the window reports through its automation
# socket. Uses $work (the script's folder) and $XDG_RUNTIME_DIR; start_molvane sets $pid, $left and $top.

fail() { echo "FAIL: $*"; kill $pid 2>/dev/null; exit 1; }

# One command to the running window's automation socket.
send() {
    python3 -c "import socket,sys; s=socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.sendall((sys.argv[2]+\"\n\").encode())" \
        "$XDG_RUNTIME_DIR/Molvane.sock" "$1"
}

# Asks the window to write report VERB ("state", "emulator") into $work/VERB and prints it.
ask() {
    rm -f "$work/$1"
    send "$1 $work/$1"
    for _ in $(seq 50); do [ -s "$work/$1" ] && break; sleep 0.1; done
    cat "$work/$1" 2>/dev/null
}
state() { ask state; }

windows() { xdotool search --onlyvisible --name "^Molvane\$" 2>/dev/null | wc -l; }

# Separate commands: a click chained right after a move can be lost by the virtual server.
click() { xdotool mousemove $((left + $1)) $((top + $2)); sleep 0.2; xdotool click 1; }

# Waits up to 5 s for the window to report STATE; on a loaded machine a click may take a while, and
# one lost click is repeated once (every click passed here is one that may safely land twice).
expect() {
    local want=$1 x=$2 y=$3 i
    for i in $(seq 25); do
        [ "$(state)" = "$want" ] && return 0
        [ $i -eq 12 ] && click $x $y
        sleep 0.2
    done
    return 1
}

# Starts BIN --simulate with its output in LOG and waits for its window; sets pid, left and top.
start_molvane() {
    "$1" --simulate >"$2" 2>&1 &
    pid=$!
    local pos="" w
    for _ in $(seq 100); do
        for w in $(xdotool search --onlyvisible --name "^Molvane\$" 2>/dev/null); do
            pos=$(xdotool getwindowgeometry "$w" 2>/dev/null | sed -n "s/^ *Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p")
            [ -n "$pos" ] && break 2
        done
        sleep 0.1
    done
    [ -n "$pos" ] || fail "no window"
    set -- $pos
    left=$1
    top=$2
    sleep 1.5 # the first scan finds the emulated keyboard
}
