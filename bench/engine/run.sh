#!/bin/bash
# Runs the engine's benchmark programs side by side with the same programs in Lua
# 5.4, Python 3 and Free Pascal (fpc -O2), and prints one table of run times
# (user+system CPU seconds, best of N runs) and the memory comparison.
#   bench/engine/run.sh [BUILD_DIR] [RUNS]
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
runs=${2:-3}
runner="$build/bench/engine/engine_run"
if [ ! -x "$runner" ]; then
    echo "engine_run not found in $build (build the engine_run target first)" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Free Pascal builds of the Pascal programs.
for p in fib loop text; do
    cp "$here/$p.psc" "$work/$p.pas"
    fpc -Mdelphi -O2 -FE"$work" -o"$work/${p}_fpc" "$work/$p.pas" > "$work/$p.fpc.log" 2>&1 || echo "fpc failed on $p" >&2
done

# Best CPU time of [runs] runs of a command; prints seconds or "-" on failure.
best() {
    local bestt=""
    for ((r = 0; r < runs; r++)); do
        local t
        /usr/bin/time -o "$work/time.txt" -f "%U %S" "$@" > "$work/out.txt" 2> /dev/null
        t=$(tail -1 "$work/time.txt" | awk '{printf "%.3f", $1 + $2}')
        if [ -z "$t" ] || ! head -c1 "$work/out.txt" | grep -q .; then echo "-"; return; fi
        if [ -z "$bestt" ] || awk "BEGIN{exit !($t < $bestt)}"; then bestt=$t; fi
    done
    echo "$bestt"
}

printf "%-8s %10s %10s %10s %10s %10s\n" program Pascal Basic "Lua 5.4" "Python 3" "fpc -O2"
for p in fib loop text; do
    tp=$(best "$runner" "$here/$p.psc")
    tb=$(best "$runner" "$here/$p.bsc")
    tl=$(best lua5.4 "$here/$p.lua")
    ty=$(best python3 "$here/$p.py")
    tf=$(best "$work/${p}_fpc")
    printf "%-8s %10s %10s %10s %10s %10s\n" "$p" "$tp" "$tb" "$tl" "$ty" "$tf"
done

# Compiling a 10,000-line unit (the compile time the runner measures itself).
python3 - "$work/big.psc" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write("program Big;\nvar total: Integer; s: string;\n")
    for r in range(500):
        f.write(f"function F{r}(a, b: Integer): Integer;\nvar i, t: Integer;\nbegin\n  t := 0;\n")
        for k in range(14):
            f.write(f"  for i := a to b do if i mod {k + 2} = 0 then t := t + i * {k} else t := t - 1;\n")
        f.write("  Result := t;\nend;\n\n")
    f.write("begin\n  total := 0;\n")
    for r in range(500):
        f.write(f"  total := total + F{r}(1, 3); s := IntToStr(total);\n")
    f.write("  WriteLn(total);\nend.\n")
PY
lines=$(wc -l < "$work/big.psc")
ct=$("$runner" --compile-only --time --repeat 5 "$work/big.psc" 2>&1 | awk '/compile:/ {print $2}')
echo "compile a $lines-line unit: $ct ms CPU (mean of 5)"

# Memory: a million-element array of short strings, peak resident set minus the
# same program with an empty main block.
rss() { /usr/bin/time -o "$work/rss.txt" -f "%M" "$@" > /dev/null 2>&1; tail -1 "$work/rss.txt"; }
echo "begin end." > "$work/empty.psc"
echo "" > "$work/empty.lua"
m_eng=$(( $(rss "$runner" "$here/strings.psc") - $(rss "$runner" "$work/empty.psc") ))
m_lua=$(( $(rss lua5.4 "$here/strings.lua") - $(rss lua5.4 "$work/empty.lua") ))
echo "1M short strings: engine $m_eng KiB, Lua 5.4 $m_lua KiB (ratio $(awk "BEGIN{printf \"%.2f\", $m_eng / $m_lua}"))"
