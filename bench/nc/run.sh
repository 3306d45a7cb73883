#!/usr/bin/env bash
# Builds and runs the range-operation benchmark: StripSpaces, AddSpaces and
# StripComment over a generated 1,000,000-line NC program, beside sed on the same
# file, ending with a table of both rates. Extra arguments go to the benchmark
# (for example --benchmark_filter=StripSpaces).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${TW_BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTW_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target bench_nc_range -j"${TW_JOBS:-2}"
exec "$build/bench/nc/bench_nc_range" "$@"
