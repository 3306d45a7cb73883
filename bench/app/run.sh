#!/usr/bin/env bash
# Builds and runs the NC editor benchmark: a generated 1,000,000-line program loaded
# into the workbench's NC editor, a script doing SelectAll and Scale('X', 2) run over
# it, the result saved; each step beside the in-memory line store, and the headless
# runner (tapewright-run) doing the same work in the same run. Target: each editor
# step at most 2 s. An argument sets the number of lines.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${TW_BUILD_DIR:-build-bench}
# An existing build folder is used as it was configured (it must be a Release build).
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTW_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target bench_app_nceditor -j"${TW_JOBS:-2}" >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} exec "$build/bench/app/bench_app_nceditor" "$@"
