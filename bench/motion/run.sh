#!/usr/bin/env bash
# Builds and runs the toolpath benchmark: a generated NC program read through the NC
# editor as the Plot page reads it, drawn once at a window's size and again after a
# zoom, beside the time to load it into the editor. Targets: 1,000,000 lines read and
# first drawn in under 1 s; 10,000,000 lines without running out of memory. The
# arguments are line counts (default 1000000; try "1000000 10000000").
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${TW_BUILD_DIR:-build-bench}
# An existing build folder is used as it was configured (it must be a Release build).
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTW_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target bench_motion_plot -j"${TW_JOBS:-2}" >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} exec "$build/bench/motion/bench_motion_plot" "$@"
