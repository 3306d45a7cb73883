#!/usr/bin/env bash
# Takes a picture of a running script form, for a person to look at: the runner runs
# examples/forms/offset.psc, whose form asks for an axis and an offset; the picture is
# taken once the form is up and after typing a new offset, then Enter closes it.
#
#   scripts/form_screenshot.sh [OUT.png]        (default out/form_screenshot.png)
#
# Without a display it starts a virtual one (xvfb-run, 1024x768). Needs a built
# build/bin/tapewright-run (or $TW_BUILD_DIR) and the packages xvfb, xauth, xdotool
# and imagemagick (scripts/setup.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${TW_BUILD_DIR:-build}
out=${1:-out/form_screenshot.png}
case "$out" in /*) ;; *) out="$root/$out" ;; esac
mkdir -p "$(dirname "$out")"

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$out"
fi

program="$root/$build/bin/tapewright-run"
[ -x "$program" ] || { echo "form_screenshot.sh: $program is not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/examples/forms/* "$root/examples/sample.nc" "$work/"
cd "$work"
QT_QPA_PLATFORM=xcb "$program" --nc sample.nc --out out.nc offset.psc OffsetForm.psc > run.txt 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

window=""
for _ in $(seq 1 100); do
  window=$(xdotool search --name "Tool offset" 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "form_screenshot.sh: the form did not appear" >&2; cat run.txt >&2; exit 1; }

xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 0.5
# The offset box has the focus (OnShow): a new value, which OnChange describes.
xdotool key --window "$window" ctrl+a
xdotool type --window "$window" "1.25"
sleep 0.5
import -window "$window" "$out"
xdotool key --window "$window" Return
wait "$pid" || { echo "form_screenshot.sh: the run failed" >&2; cat run.txt >&2; exit 1; }
cat run.txt
echo "$out"
