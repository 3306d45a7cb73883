#!/usr/bin/env bash
# Builds and runs the designer benchmark: opening a project whose form holds 200
# components (the project file, both units and the form file, read strictly), and
# opening it and showing the form in the designer, drawn. Target: each under 100 ms.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${TW_BUILD_DIR:-build-bench}
# An existing build folder is used as it was configured (it must be a Release build).
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTW_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target bench_ide_designer -j"${TW_JOBS:-2}" >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} exec "$build/bench/ide/bench_ide_designer" "$@"
