#!/usr/bin/env bash
# Sets up the machine, builds Tapewright and starts the workbench window with the
# sample NC program and an example script (examples/scripts/inch_to_mm.psc) open:
# F9 runs it. Arguments are passed to the program instead of the examples.
#
# Without a display (no DISPLAY or WAYLAND_DISPLAY) there is no window to show: the
# headless runner then runs the same example and prints the rewritten program, and
# scripts/screenshot.sh takes a picture of the window on a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
build=${TW_BUILD_DIR:-build}
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ $# -gt 0 ]; then
  exec "$build/bin/tapewright" "$@"
fi
cd examples
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display; running the example with the headless runner instead" >&2
  echo "run.sh: (scripts/screenshot.sh shows the window on a virtual display)" >&2
  echo "tapewright-run --nc sample.nc --out - scripts/inch_to_mm.psc" >&2
  exec "../$build/bin/tapewright-run" --nc sample.nc --out - --user-files . scripts/inch_to_mm.psc
fi
exec "../$build/bin/tapewright" --nc sample.nc scripts/inch_to_mm.psc
