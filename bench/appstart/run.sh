#!/usr/bin/env bash
# Start-up of the workbench to a shown main window, beside a bare Qt window (the
# reference), in the same run: each program is started RUNS times (default 7) with
# TAPEWRIGHT_QUIT_AFTER_SHOW=1, which prints the time from the program's start to its
# first shown window and quits. Reported: the median and the range of that time, and
# of the whole process (exec to exit) measured from outside. Under the offscreen
# platform, and under a virtual X display when xvfb-run is there. Target: the
# workbench's window shown in under 0.5 s.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${TW_BUILD_DIR:-build-bench}
runs=${RUNS:-7}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTW_BUILD_BENCH=ON >/dev/null
fi
if [ "${1:-}" != --inside-xvfb ]; then
  cmake --build "$build" --target tapewright bench_appstart_reference -j"${TW_JOBS:-2}" >/dev/null
fi

# measure NAME PROGRAM [ARGS...]: prints "NAME  shown: median (min-max) ms  process: ...".
measure() {
  local name=$1; shift
  local shown=() total=()
  for _ in $(seq 1 "$runs"); do
    local t0 t1 line
    t0=$(date +%s%N)
    line=$(TAPEWRIGHT_QUIT_AFTER_SHOW=1 "$@" 2>/dev/null | grep 'shown after')
    t1=$(date +%s%N)
    shown+=("$(echo "$line" | awk '{print $3}')")
    total+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.1f", (b-a)/1e6}')")
  done
  stats() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END{printf "%7.1f ms (%.1f-%.1f)", v[int((NR+1)/2)], v[1], v[NR]}'; }
  printf '  %-28s shown: %s   process: %s\n' "$name" "$(stats "${shown[@]}")" "$(stats "${total[@]}")"
}

examples=$(pwd)/examples
run_platform() {
  measure "tapewright (empty)" "$build/bin/tapewright"
  measure "tapewright (NC file + unit)" "$build/bin/tapewright" --nc "$examples/sample.nc" "$examples/scripts/inch_to_mm.psc"
  measure "reference Qt window" "$build/bin/bench_appstart_reference"
}

if [ "${1:-}" = --inside-xvfb ]; then
  QT_QPA_PLATFORM=xcb run_platform
  exit 0
fi
echo "start-up to a shown window, $runs runs each (median, min-max)"
echo "QT_QPA_PLATFORM=offscreen:"
QT_QPA_PLATFORM=offscreen run_platform
if command -v xvfb-run >/dev/null; then
  echo "xvfb-run (X11, xcb):"
  xvfb-run -a -s "-screen 0 1280x800x24" "$0" --inside-xvfb
fi
