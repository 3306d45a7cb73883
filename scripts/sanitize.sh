#!/usr/bin/env bash
# Builds Tapewright with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (or $TW_BUILD_DIR) and runs the whole test suite there. CTest hands
# every test the options and suppression files of tests/sanitizers/; a leak, a
# memory fault or undefined behaviour in our code fails the test that met it.
# Arguments go to ctest (for example `-R MainFormTest` or `-j1`). On two busy cores
# the build took 40 minutes with a partly warm ccache and the suite 35 more (most of
# it EngineLimits, whose long texts cost the sanitizer's allocator dearly): too slow
# for CI's test command.
set -euo pipefail
cd "$(dirname "$0")/.."
export TW_BUILD_DIR=${TW_BUILD_DIR:-build-asan}
TW_SANITIZE=1 ./scripts/build.sh
cd "$TW_BUILD_DIR"
ctest --output-on-failure -j"$(nproc)" "$@"
