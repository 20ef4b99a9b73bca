#!/usr/bin/env bash
# Writes PNG screenshots of the main window and its dialogs into OUTDIR, from molvane --simulate under
# xvfb-run: the home page with and without a keyboard, the settings page in English and Chinese, and the
# close-behaviour dialog, the message box, the wait dialog, the path dialog, the assignment dialog and the
# program list dialog, and the lighting page for an effect, for per-key colours and for the music effect,
# and the macro page while recording and with a recorded macro. TAVIK_SCALE=2 gives them at double size.
# Needs what ./scripts/test.sh installs, and a build (BUILD_DIR, default build).
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: scripts/screenshots.sh OUTDIR" >&2; exit 2; }
cd "$(dirname "$0")/.."
out=$(mkdir -p "$1" && cd "$1" && pwd)
bin="${BUILD_DIR:-build}/bin/molvane"
[ -x "$bin" ] || ./scripts/build.sh >/dev/null

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# The tests' helpers for a program on a virtual X server, and (inside it) for the window's automation socket.
. tests/xvfb_session.sh

# One run of molvane in a private home on its own X server: `shoot ARGS -- STEP...`, each step a
# command for the window's socket ("screenshot NAME" writes OUTDIR/NAME.png).
# Room for the window and a dialog centred over it at either scale.
export XVFB_SCREEN=1600x900x24
[ "${TAVIK_SCALE:-1}" = 1 ] || XVFB_SCREEN=3200x1800x24

shoot() {
  local args=() steps=()
  while [ "$1" != "--" ]; do args+=("$1"); shift; done
  shift
  steps=("$@")
  local run="$home/run"
  rm -rf "$run" && mkdir -p "$run" && chmod 700 "$run"
  XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$run" LANG=en_US.UTF-8 \
    MOLVANE_AUTOMATION=1 SHOT_BIN="$bin" SHOT_ARGS="${args[*]}" SHOT_OUT="$out" \
    SHOT_STEPS="$(printf '%s\n' "${steps[@]}")" in_xvfb '
      work=$XDG_RUNTIME_DIR
      app_log=$work/molvane.log
      # shellcheck disable=SC2086 # the arguments are words
      "$SHOT_BIN" $SHOT_ARGS >"$app_log" 2>&1 &
      pid=$!
      # Pictures after the first scan has shown its keyboard, or shown that there is none.
      case " $SHOT_ARGS " in
        *" --simulate "*) ask_until -t 60 "^scanned=1 usable=1 " ask keyboard ;;
        *) ask_until -t 60 "^scanned=1 " ask keyboard ;;
      esac
      while read -r step; do
        case "$step" in
          "screenshot "*) send "screenshot $SHOT_OUT/${step#screenshot }.png" ;;
          *) send "$step" ;;
        esac
        # The window answers in turn, so a step is done once it answers behind it; an upload that the step
        # started must end too, its wait dialog closed, unless that dialog was opened to be pictured.
        case "$step" in
          "dialog wait") picturing_wait=1 ;;
          close-popups) picturing_wait=0 ;;
        esac
        if [ "${picturing_wait:-0}" = 1 ]; then ask_until "waiting=1" ask keyboard; else settled; fi
        case "$step" in
          "screenshot "*) [ -s "$SHOT_OUT/${step#screenshot }.png" ] || fail "no picture from \"$step\"" ;;
        esac
      done <<<"$SHOT_STEPS"
      kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
    ' "$PWD/tests/ui/e2e_lib.sh"
}

shoot -- "screenshot home-no-keyboard"
shoot --simulate -- "screenshot home-keyboard" \
  "page 5" "language 1033" "screenshot settings-en" "language 2052" "screenshot settings-zh" \
  "language 1033" "dialog close" "screenshot dialog-close-behaviour" "close-popups" \
  "dialog message" "screenshot dialog-message-box" "close-popups" \
  "dialog wait" "screenshot dialog-wait" "close-popups" \
  "dialog file" "screenshot dialog-file-path" "close-popups" \
  "language 2052" "dialog file" "screenshot dialog-file-path-zh" "close-popups" "language 1033"
# The lighting page: an effect with its editors, per-key colours, the music effect; English and Chinese.
shoot --simulate -- "light 5" "screenshot lighting-effect-en" "light 11" "screenshot lighting-keys-en" \
  "light 12" "screenshot lighting-music-en" "light 9" "screenshot lighting-areas-en" \
  "language 2052" "light 5" "screenshot lighting-effect-zh" "light 11" "screenshot lighting-keys-zh" \
  "light 12" "screenshot lighting-music-zh" "light 9" "screenshot lighting-areas-zh" "language 1033"
# The macro page while it records keys typed into the window, then with the recorded macro, a second
# macro and an event selected, in English and Chinese.
shoot --simulate -- "page 2" "macro click 217" "macro click 230" "macro type macro2026" \
  "screenshot macro-recording-en" "macro click 231" "macro click 217" "macro click 226" "macro click 230" \
  "macro type hello" "macro click 231" "macro event 2" "screenshot macro-en" "language 2052" \
  "screenshot macro-zh" "language 1033"
# The keyboard page: the profile list, the keyboard picture with each key's assignment, the picker; the
# assignments are stored first by molvanectl in the same home.
mkdir -p "$home/run" && chmod 700 "$home/run"
for assignment in "F2 combo:ctrl+c" "CapsLock disable" "F5 media:playpause" "F9 url:example.org" \
  "Esc mouse:middle" "KP1 shortcut:3"; do
  # shellcheck disable=SC2086 # key and target are two words
  XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" \
    "${BUILD_DIR:-build}/bin/molvanectl" --quiet key $assignment
done
# The programs the first two profiles follow; both name steam, which the dialog points out.
for programs in "1 firefox steam" "2 steam org.gnome.Nautilus"; do
  # shellcheck disable=SC2086 # the profile id and its programs are separate words
  XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" \
    "${BUILD_DIR:-build}/bin/molvanectl" --quiet profile app $programs
done
shoot --simulate -- "page 1" "screenshot keyboard-en" "language 2052" "screenshot keyboard-zh" "language 1033"
# The assignment dialog of F2 (the function kinds), in English and Chinese.
shoot --simulate -- "page 1" "dialog customkey" "screenshot dialog-customkey-en" "close-popups" \
  "language 2052" "dialog customkey" "screenshot dialog-customkey-zh" "close-popups" "language 1033"
# The program list dialog of the first profile, with the note on the program the second names too.
shoot --simulate -- "page 1" "dialog programs" "screenshot dialog-programs-en" "close-popups" \
  "language 2052" "dialog programs" "screenshot dialog-programs-zh" "close-popups" "language 1033"
ls "$out"/*.png
