#!/usr/bin/env bash
# Takes a picture of the workbench after a script run, for a person to look at.
#
#   scripts/screenshot.sh [OUT.png]        (default out/screenshot.png)
#
# Without a display it starts a virtual one (xvfb-run, 1280x800). Inside it, the
# program opens examples/sample.nc and examples/scripts/inch_to_mm.psc, F9 runs the
# script, and the window is saved with ImageMagick's import. TW_SHOT_NC and
# TW_SHOT_SCRIPT (a Pascal unit) name another program and script under examples/;
# TW_SHOT_KEYS are keys pressed after the run (xdotool names: "alt+p" shows the Plot
# page); TW_SHOT_SIZE ("1280 800") sizes the window first; TW_SHOT_RUN=0 leaves out
# the F9; TW_SHOT_WAIT (seconds, default 1) is the time between the keys and the
# picture (0.8 with "ctrl+F6" on a long program shows the progress of Reload NC).
# Needs a built build/bin/tapewright (or $TW_BUILD_DIR) and the packages xvfb, xauth,
# xdotool and imagemagick (scripts/setup.sh installs them).
#
# TW_SHOT_WINDOWS=1 takes, instead, pictures of the main window, the DNC Utilities
# dialog with three rows and the About box (sliding and at rest) into the folder of
# OUT, with the probe program build/tests/app/app_screens_probe.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${TW_BUILD_DIR:-build}
out=${1:-out/screenshot.png}
case "$out" in /*) ;; *) out="$root/$out" ;; esac
mkdir -p "$(dirname "$out")"

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$out"
fi

if [ "${TW_SHOT_WINDOWS:-0}" = 1 ]; then
  probe="$root/$build/tests/app/app_screens_probe"
  [ -x "$probe" ] || { echo "screenshot.sh: $probe is not built" >&2; exit 1; }
  QT_QPA_PLATFORM=xcb "$probe" "$(dirname "$out")"
  exit
fi

program="$root/$build/bin/tapewright"
[ -x "$program" ] || { echo "screenshot.sh: $program is not built" >&2; exit 1; }

nc=${TW_SHOT_NC:-sample.nc}
script=${TW_SHOT_SCRIPT:-scripts/inch_to_mm.psc}
unit=$(basename "$script" .psc)
cd "$root/examples"
QT_QPA_PLATFORM=xcb "$program" --nc "$nc" "$script" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

# The caption names the opened unit once the window is up.
window=""
for _ in $(seq 1 100); do
  window=$(xdotool search --name "$unit\\(Pascal\\)" 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "screenshot.sh: the window did not appear" >&2; exit 1; }

xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
if [ -n "${TW_SHOT_SIZE:-}" ]; then
  # shellcheck disable=SC2086
  xdotool windowmove "$window" 0 0
  xdotool windowsize "$window" $TW_SHOT_SIZE
  sleep 1
fi
sleep 0.5
if [ "${TW_SHOT_RUN:-1}" != 0 ]; then
  xdotool key --window "$window" F9
  sleep 1.5
fi
if [ -n "${TW_SHOT_KEYS:-}" ]; then
  # shellcheck disable=SC2086
  xdotool key --window "$window" $TW_SHOT_KEYS
  sleep "${TW_SHOT_WAIT:-1}"
fi
import -window "$window" "$out"
echo "$out"
