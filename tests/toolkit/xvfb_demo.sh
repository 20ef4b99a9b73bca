# Sourced first by the toolkit's scripts that drive tavik-demo on a virtual X server.
# usage: . xvfb_demo.sh TAVIK_DEMO WORK; exits 77 (skipped) when xvfb-run or xdotool is missing, otherwise
# makes the work folder and exports what demo_run's steps read (demo, work).
. "$(dirname "${BASH_SOURCE[0]}")/../xvfb_session.sh"
xvfb_require
export XVFB_DEMO=$1 XVFB_WORK=$2
mkdir -p "$XVFB_WORK"

# demo_run STEPS: runs the shell text STEPS on a virtual X server of its own, with xvfb_session.sh's
# functions, demo and work, and start_demo LOG ARG...: the demo started with ARGs and its output in LOG,
# once its window shows.
demo_run() {
    in_xvfb 'demo=$XVFB_DEMO work=$XVFB_WORK
        start_demo() {
            local log=$1
            shift
            start_app "$log" "TavikUI demo" "$demo" "$@"
        }
        '"$1"
}
