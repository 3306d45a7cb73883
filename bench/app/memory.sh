#!/usr/bin/env bash
# The memory an NC program takes: generated programs of 1,000,000 and 10,000,000
# lines (plain ASCII, CR LF, about 28 bytes a line), each loaded by the headless
# runner (tapewright-run --nc FILE with a script that does nothing) and by the
# workbench's NC editor (bench_app_ncmemory). Prints the peak resident set of each,
# the same with an empty program (the process alone), and the ratio of the
# difference to the file size. Target: at most 3 times the file size.
#
# Then the same programs through a script doing SelectAll and Scale('X', 2): the
# runner's peak for load, run and --out (ratio as above), and the editor's resident
# set after five runs, each one undo step (target: under 4 times the file size plus
# 150 MB). Last, in the same run, the editor beside the runner in time
# (bench_app_nceditor: load, run and save; target at most 1.5 times the runner's).
#
#   bench/app/memory.sh [LINES ...]     (default 1000000 10000000)
#
# Figures on a shared 2-core machine, RelWithDebInfo (ratio = peak above the process
# alone / file size), before the lines were kept compactly and after:
#   1M lines, 27.5 MB:  runner load 6.49 -> 1.42, load+Scale+--out 6.49 -> 2.61,
#                       editor load 6.73 -> 2.85, editor after five runs 165 MB
#                       resident (target 260 MB; before, 565 MB after one run)
#   10M lines, 285 MB:  runner load 6.83 -> 1.37, load+Scale+--out 2.56 after,
#                       editor load 6.85 -> 2.90
#   Time, 1M lines, CPU s: runner 2.63 -> 1.21, editor load+run+save 4.26 -> 3.19
#                       (editor/runner 2.6: the 1.5 target is not met yet)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${TW_BUILD_DIR:-build-bench}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTW_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target tapewright-run bench_app_ncmemory bench_app_nceditor -j"${TW_JOBS:-2}" >/dev/null
runner="$build/bin/tapewright-run"
[ -x "$runner" ] || runner=$(find "$build" -name tapewright-run -type f -perm -u+x | head -1)
editor=$(find "$build" -name bench_app_ncmemory -type f -perm -u+x | head -1)
timing=$(find "$build" -name bench_app_nceditor -type f -perm -u+x | head -1)
scale=bench/app/select_scale.psc
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echo "begin end." > "$tmp/nothing.psc"
: > "$tmp/empty.nc"

# Peak resident set in KB of a command, from GNU time.
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

# A program as a CAM system writes it: numbered blocks of moves, arcs and comments.
generate() {
  awk -v n="$1" 'BEGIN {
    printf "%%\r\nO0245 (BENCH PART)\r\n";
    for (i = 3; i <= n; i++) {
      k = i % 5;
      if (k == 0) printf "N%d G01 X%.3f Y%.3f F250.\r\n", i * 10, (i % 997) / 7, (i % 991) / 3;
      else if (k == 1) printf "N%d G02 X%.3f Y%.3f I5. J0.\r\n", i * 10, (i % 983) / 9, (i % 977) / 11;
      else if (k == 2) printf "N%d G00 Z%.3f\r\n", i * 10, (i % 13) / 4;
      else if (k == 3) printf "N%d (CONTOUR %d)\r\n", i * 10, i % 100;
      else printf "N%d X%.3f Y%.3f\r\n", i * 10, (i % 967) / 5, (i % 953) / 13;
    }
  }' > "$2"
}

base_run=$(peak_kb "$runner" --nc "$tmp/empty.nc" "$tmp/nothing.psc")
base_editor=$(peak_kb "$editor" "$tmp/empty.nc")
printf "%-10s %8s | %10s %6s | %10s %6s | %12s %6s | %12s %6s\n" lines "file MB" "runner MB" ratio "editor MB" ratio \
  "run+out MB" ratio "5 runs MB" target
for lines in "${@:-1000000 10000000}"; do
  for n in $lines; do
    generate "$n" "$tmp/p.nc"
    size=$(stat -c %s "$tmp/p.nc")
    run_kb=$(peak_kb "$runner" --nc "$tmp/p.nc" "$tmp/nothing.psc")
    editor_kb=$(peak_kb "$editor" "$tmp/p.nc")
    scaled_kb=$(peak_kb "$runner" --nc "$tmp/p.nc" --out "$tmp/out.nc" "$scale")
    rm -f "$tmp/out.nc"
    runs_kb=$("$editor" "$tmp/p.nc" "$scale" 5 | tail -1)
    awk -v n="$n" -v s="$size" -v r="$run_kb" -v rb="$base_run" -v e="$editor_kb" -v eb="$base_editor" \
        -v sc="$scaled_kb" -v f="$runs_kb" 'BEGIN {
      limit = 4 * s / 1048576 + 150;
      printf "%-10d %8.1f | %10.1f %6.2f | %10.1f %6.2f | %12.1f %6.2f | %12.1f %6s\n", n, s / 1048576,
             r / 1024, (r - rb) * 1024 / s, e / 1024, (e - eb) * 1024 / s,
             sc / 1024, (sc - rb) * 1024 / s, f / 1024, (f / 1024 < limit ? "met" : "MISSED") }'
    rm -f "$tmp/p.nc"
  done
done
echo "(ratio: peak resident set above the process alone, divided by the file size;"
echo " 5 runs: resident set of the editor after five script runs, target < 4 x file + 150 MB)"
echo
"$timing" 1000000
