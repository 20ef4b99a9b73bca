# Sourced first by the window's end-to-end scripts, outside the virtual X server: checks the tools,
# makes a private home for molvane in WORK with close behaviour EXIT_MODE, and exports what the
# script's xvfb-run shell reads (bin, work, ctl and the path of e2e_lib.sh).
# usage: . e2e_prepare.sh MOLVANE WORK EXIT_MODE; exits 77 (skipped) when xvfb-run, xdotool or python3 is missing.
for tool in xvfb-run xdotool python3; do
    command -v $tool >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
molvane=$1
work=$2
rm -rf "$work" && mkdir -p "$work/config/Molvane" "$work/data" "$work/run" && chmod 700 "$work/run"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run MOLVANE_AUTOMATION=1
export LANG=en_US.UTF-8 MOLVANE_E2E_BIN=$molvane MOLVANE_E2E_WORK=$work
export MOLVANE_E2E_CTL=$(dirname "$molvane")/molvanectl
export MOLVANE_E2E_LIB=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/e2e_lib.sh
printf '[settings]\nLCID=1033\nexit_mode=%s\n' "$3" >"$work/config/Molvane/settings.ini"

# The scripts' virtual X server. It must not reset when its last client leaves: a reset between two xdotool
# calls refuses the connections made meanwhile, the window's own among them.
e2e_xvfb() { xvfb-run -a -s "-screen 0 1600x900x24 -noreset" "$@"; }
