# Sourced first by the window's end-to-end scripts, outside the virtual X server: checks the tools,
# makes a private home for molvane in WORK with close behaviour EXIT_MODE, and exports what the
# script's xvfb-run shell reads (bin, work, ctl and the path of e2e_lib.sh); e2e_run runs the steps.
# usage: . e2e_prepare.sh MOLVANE WORK EXIT_MODE; exits 77 (skipped) when xvfb-run, xdotool or python3 is missing.
. "$(dirname "${BASH_SOURCE[0]}")/../xvfb_session.sh"
xvfb_require python3
molvane=$1
work=$2
rm -rf "$work" && mkdir -p "$work/config/Molvane" "$work/data" "$work/run" && chmod 700 "$work/run"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run MOLVANE_AUTOMATION=1
export LANG=en_US.UTF-8 MOLVANE_E2E_BIN=$molvane MOLVANE_E2E_WORK=$work
export MOLVANE_E2E_CTL=$(dirname "$molvane")/molvanectl
export MOLVANE_E2E_LIB=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/e2e_lib.sh
printf '[settings]\nLCID=1033\nexit_mode=%s\n' "$3" >"$work/config/Molvane/settings.ini"

# e2e_run STEPS: runs the shell text STEPS on a virtual X server of its own, with e2e_lib.sh's functions,
# bin (molvane), work (the folder) and ctl (molvanectl on the same data).
e2e_run() {
    in_xvfb 'bin=$MOLVANE_E2E_BIN work=$MOLVANE_E2E_WORK ctl=$MOLVANE_E2E_CTL
        '"$1" "$MOLVANE_E2E_LIB"
}
