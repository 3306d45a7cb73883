#!/usr/bin/env bash
# Takes pictures of script forms in the workbench and in the headless runner, for a
# person to look at.
#
#   scripts/screenshot-forms.sh [OUT_DIR]        (default out/)
#
# Without a display it starts a virtual one (xvfb-run, 1280x800). Inside it, on a copy
# of examples/forms/:
#   1. the workbench opens OffsetForm.psc, whose form shows in the designer; the OK
#      button is selected: forms-designer.png; the inspector's "Events" page:
#      forms-events.png; a double click on the button writes its handler and shows it
#      in code view: forms-handler.png;
#   2. the workbench opens the project Offset.ssproj and F9 runs it: the designed form
#      is up over the window: forms-running.png (the whole screen); Enter closes it
#      with OK, and the offset NC program shows: forms-after-run.png;
#   3. tapewright-run runs offset.psc, the same form shown by the runner with a new
#      offset typed: forms-runner.png; Enter closes it and the run must succeed.
# Needs a built build/bin/tapewright and tapewright-run (or $TW_BUILD_DIR) and the packages xvfb, xauth,
# xdotool and imagemagick (scripts/setup.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${TW_BUILD_DIR:-build}
out=${1:-out}
case "$out" in /*) ;; *) out="$root/$out" ;; esac
mkdir -p "$out"

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$out"
fi

program="$root/$build/bin/tapewright"
[ -x "$program" ] || { echo "screenshot-forms.sh: $program is not built" >&2; exit 1; }

# A copy, so that nothing the program does touches the examples.
work=$(mktemp -d)
cp "$root"/examples/forms/* "$root/examples/sample.nc" "$work/"
cd "$work"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

# The window whose caption matches [pattern], once it is up.
wait_window() {
  local found=""
  for _ in $(seq 1 100); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$found" ] && break
    sleep 0.1
  done
  [ -n "$found" ] || { echo "screenshot-forms.sh: no window '$1'" >&2; exit 1; }
  echo "$found"
}

shot() {
  sleep 0.6
  import -window "$1" "$out/$2"
  echo "$out/$2"
}

# {===== 1. The designer
QT_QPA_PLATFORM=xcb "$program" OffsetForm.psc &
pid=$!
window=$(wait_window 'OffsetForm\(Pascal\)')
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
xdotool windowmove --sync "$window" 0 0 2>/dev/null || true
xdotool windowsize --sync "$window" 1180 720 2>/dev/null || true
sleep 0.5
# The editor panel takes what the window grew by, so the form has room as it is.
# The form's client area: right of the left panel and the splitter, below the menu,
# the toolbar, the palette and the file tabs (the surface leaves a margin round it).
form_x=${TW_FORM_X:-185}
form_y=${TW_FORM_Y:-190}
# The OK button of examples/forms/OffsetForm.sfm stands at (188, 190) of the form.
xdotool mousemove --window "$window" $((form_x + 200)) $((form_y + 200)) click 1
shot "$window" forms-designer.png

# The inspector's "Events" page (the second tab above the inspector).
xdotool mousemove --window "$window" 100 $((22 + 53 + 56 + 27 + 13)) click 1
shot "$window" forms-events.png

# A double click on the button writes its OnClick handler and shows it.
xdotool mousemove --window "$window" $((form_x + 200)) $((form_y + 200)) click --repeat 2 --delay 80 1
shot "$window" forms-handler.png
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=""

# {===== 2. A run in the window shows the form
QT_QPA_PLATFORM=xcb "$program" --nc sample.nc Offset.ssproj &
pid=$!
window=$(wait_window 'offset\(Pascal\)')
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
xdotool windowmove --sync "$window" 0 0 2>/dev/null || true
xdotool windowsize --sync "$window" 1180 720 2>/dev/null || true
sleep 0.5
xdotool key --window "$window" F9
dialog=$(wait_window 'Tool offset')
xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus "$dialog"
# The offset box has the focus (OnShow): a new value, which OnChange describes.
xdotool key --window "$dialog" ctrl+a
xdotool type --window "$dialog" "1.25"
shot root forms-running.png
# Typed into whatever has the focus: the dialog, whose window id may be gone by now.
xdotool key Return
shot "$window" forms-after-run.png
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=""

# {===== 3. The runner shows the same form
QT_QPA_PLATFORM=xcb "$root/$build/bin/tapewright-run" --nc sample.nc --out out.nc offset.psc OffsetForm.psc > run.txt 2>&1 &
pid=$!
dialog=$(wait_window 'Tool offset')
xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus "$dialog"
xdotool key --window "$dialog" ctrl+a
xdotool type --window "$dialog" "1.25"
shot "$dialog" forms-runner.png
xdotool key Return
wait "$pid" || { echo "screenshot-forms.sh: the runner's run failed" >&2; cat run.txt >&2; exit 1; }
pid=""
cat run.txt
