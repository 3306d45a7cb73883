#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# The tests build with warnings as errors: a new warning fails the run.
TW_WERROR=${TW_WERROR:-1} ./scripts/build.sh
cd "${TW_BUILD_DIR:-build}"
ctest --output-on-failure -j"$(nproc)"
