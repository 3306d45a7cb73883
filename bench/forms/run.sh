#!/usr/bin/env bash
# Builds and runs the script form benchmark: a form of 200 components built from its
# design and shown by a script, ten times. Target: under 100 ms a showing.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${TW_BUILD_DIR:-build-bench}
# An existing build folder is used as it was configured (it must be a Release build).
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTW_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target bench_forms_show -j"${TW_JOBS:-2}" >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} exec "$build/bench/forms/bench_forms_show" "$@"
