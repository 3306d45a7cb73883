#!/usr/bin/env bash
# Builds one benchmark program in a Release build folder and runs it on the offscreen
# platform: the shared body of the benchmarks' run.sh scripts.
#   bench/common/run-bench.sh FOLDER TARGET [ARGS...]   (FOLDER under bench/, e.g. app)
# TW_BUILD_DIR names the build folder (default build-bench); an existing one is used
# as it was configured, so it must be a Release build. TW_JOBS sets the build's jobs.
set -euo pipefail
cd "$(dirname "$0")/../.."
folder=$1
target=$2
shift 2
build=${TW_BUILD_DIR:-build-bench}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTW_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target "$target" -j"${TW_JOBS:-2}" >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} exec "$build/bench/$folder/$target" "$@"
