#!/usr/bin/env bash
# The memory an NC program takes: generated programs of 1,000,000 and 10,000,000
# lines (plain ASCII, CR LF, about 25 bytes a line), each loaded by the headless
# runner (tapewright-run --nc FILE with a script that does nothing) and by the
# workbench's NC editor (bench_app_ncmemory). Prints the peak resident set of each,
# the same with an empty program (the process alone), and the ratio of the
# difference to the file size. Target: at most 3 times the file size.
#
#   bench/app/memory.sh [LINES ...]     (default 1000000 10000000)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${TW_BUILD_DIR:-build-bench}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTW_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target tapewright-run bench_app_ncmemory -j"${TW_JOBS:-2}" >/dev/null
runner="$build/bin/tapewright-run"
[ -x "$runner" ] || runner=$(find "$build" -name tapewright-run -type f -perm -u+x | head -1)
editor=$(find "$build" -name bench_app_ncmemory -type f -perm -u+x | head -1)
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
printf "%-10s %10s | %12s %6s | %12s %6s\n" lines "file MB" "runner MB" ratio "editor MB" ratio
for lines in "${@:-1000000 10000000}"; do
  for n in $lines; do
    generate "$n" "$tmp/p.nc"
    size=$(stat -c %s "$tmp/p.nc")
    run_kb=$(peak_kb "$runner" --nc "$tmp/p.nc" "$tmp/nothing.psc")
    editor_kb=$(peak_kb "$editor" "$tmp/p.nc")
    awk -v n="$n" -v s="$size" -v r="$run_kb" -v rb="$base_run" -v e="$editor_kb" -v eb="$base_editor" 'BEGIN {
      printf "%-10d %10.1f | %12.1f %6.2f | %12.1f %6.2f\n", n, s / 1048576,
             r / 1024, (r - rb) * 1024 / s, e / 1024, (e - eb) * 1024 / s }'
    rm -f "$tmp/p.nc"
  done
done
echo "(ratio: peak resident set above the process alone, divided by the file size)"
