#!/usr/bin/env bash
# Builds and runs the script-library benchmarks, in one run:
#  1. bench_scriptlib: a Pascal and a Basic script walking the generated
#     1,000,000-line program with GetLine, GetValue_S, ReplaceValue_S and SetLine,
#     beside the native Scale over the same lines (target: within 10x);
#  2. the whole job of tapewright-run on that program (load, run Scale('X', 2) over
#     every line, write the result with --out) beside awk doing the same scaling on
#     the same file (target: within 2x awk), wall and CPU (user + system) time each.
# Extra arguments go to bench_scriptlib (for example --benchmark_filter=Native).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${TW_BUILD_DIR:-build-bench}
# An existing build folder is used as it was configured (it must be a Release build).
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTW_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target bench_scriptlib tapewright-run -j"${TW_JOBS:-2}" >/dev/null

"$build/bench/scriptlib/bench_scriptlib" "$@"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/scriptlib/bench_scriptlib" --write-program "$work/program.nc"
cat >"$work/scale.psc" <<'EOF'
begin
  SelectAll;
  Scale('X', 2);
end.
EOF
# awk's share of the same job: the first X word outside the first comment of each
# line doubled, written back with up to four decimals, every line ended by CR LF.
cat >"$work/scale.awk" <<'EOF'
{
  line = $0
  comment = ""
  open = index(line, "(")
  if (open > 0) {
    rest = substr(line, open)
    shut = index(rest, ")")
    if (shut == 0) shut = length(rest)
    comment = substr(rest, 1, shut)
    line = substr(line, 1, open - 1) substr(rest, shut + 1)
  }
  if (match(line, /X[-+]?[0-9]*\.?[0-9]*/)) {
    value = substr(line, RSTART + 1, RLENGTH - 1) * 2
    text = sprintf("%.4f", value)
    sub(/0+$/, "", text)
    line = substr(line, 1, RSTART) text substr(line, RSTART + RLENGTH)
  }
  printf "%s%s\r\n", line, comment
}
EOF

# Runs a command [times] times under /usr/bin/time; prints the best wall time and the
# CPU time (user + system) of that run, in seconds.
best_of() {
  local times=$1
  shift
  local best_wall="" best_cpu=""
  for _ in $(seq "$times"); do
    /usr/bin/time -f '%e %U %S' -o "$work/time" "$@" >/dev/null
    read -r wall user sys <"$work/time"
    cpu=$(echo "$user + $sys" | bc)
    if [ -z "$best_wall" ] || [ "$(echo "$wall < $best_wall" | bc)" = 1 ]; then
      best_wall=$wall
      best_cpu=$cpu
    fi
  done
  echo "$best_wall $best_cpu"
}

runs=${TW_RUNS:-3}
read -r tw_wall tw_cpu < <(best_of "$runs" "$build/bin/tapewright-run" --nc "$work/program.nc" \
  --out "$work/out.nc" "$work/scale.psc")

ratio() { echo "scale=2; if ($2 > 0) $1 / $2 else 0" | bc; }
verdict() { [ "$(echo "$1 <= 2" | bc)" = 1 ] && echo met || echo MISSED; }
echo
printf '%-44s %9s %9s  %s\n' "1,000,000 lines: load, Scale('X', 2), write" "wall s" "cpu s" \
  "target: tapewright-run <= 2x awk (best of $runs)"
printf '%-44s %9s %9s\n' "tapewright-run --nc --out" "$tw_wall" "$tw_cpu"
# Every awk at hand (the fastest one is the one that counts), under the C locale.
for awk_name in awk gawk mawk; do
  command -v "$awk_name" >/dev/null || continue
  read -r awk_wall awk_cpu < <(LC_ALL=C best_of "$runs" "$awk_name" -f "$work/scale.awk" "$work/program.nc")
  wall_ratio=$(ratio "$tw_wall" "$awk_wall")
  cpu_ratio=$(ratio "$tw_cpu" "$awk_cpu")
  printf '%-44s %9s %9s  tapewright-run/awk: wall %sx %s, cpu %sx %s\n' \
    "$awk_name ($(basename "$(readlink -f "$(command -v "$awk_name")")"), LC_ALL=C)" "$awk_wall" "$awk_cpu" \
    "$wall_ratio" "$(verdict "$wall_ratio")" "$cpu_ratio" "$(verdict "$cpu_ratio")"
done
