#!/usr/bin/env bash
# Sets up the machine, builds Tapewright and starts it. Until the workbench window
# exists, this runs the headless runner: an example script converts the sample NC
# program from inches to millimetres and the rewritten program is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
build=${TW_BUILD_DIR:-build}
cd examples
echo "tapewright-run --nc sample.nc --out - scripts/inch_to_mm.psc" >&2
exec "../$build/bin/tapewright-run" --nc sample.nc --out - --user-files . scripts/inch_to_mm.psc
