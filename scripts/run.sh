#!/usr/bin/env bash
# Sets up the machine, builds Tapewright and starts it. Until the workbench window
# exists, this runs the line operations on the sample NC program: AddSpaces, then
# StripComment, over every line of examples/sample.nc, printing the result.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
build=${TW_BUILD_DIR:-build}
echo "tapewright-lines examples/sample.nc AddSpaces StripComment" >&2
exec "$build/src/nc/tools/tapewright-lines" examples/sample.nc AddSpaces StripComment
