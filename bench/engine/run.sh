#!/bin/bash
# Runs the engine's benchmark programs through tapewright-run side by side with the
# same programs in Lua 5.4, Python 3 and Free Pascal (fpc -O2), and prints one
# table of run times (user+system CPU seconds, best of N runs) with the ratios the
# engine is held to, then the debugger's cost, the compile and start-up times and
# the memory comparison. Note the machine's load beside the figures: on a shared
# machine CPU time stays fair, wall time does not.
#   bench/engine/run.sh [BUILD_DIR] [RUNS]
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
runs=${2:-5}
runner="$build/bin/tapewright-run"
bench="$build/bench/engine/engine_run"
for exe in "$runner" "$bench"; do
    if [ ! -x "$exe" ]; then
        echo "$exe not found (build the tapewright-run and engine_run targets first)" >&2
        exit 1
    fi
done
for tool in lua5.4 python3 fpc; do
    command -v $tool > /dev/null || echo "$tool not found (scripts/setup.sh installs it); its column stays empty" >&2
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
# Free Pascal builds of the Pascal programs.
for p in fib loop text; do
    cp "$here/$p.psc" "$work/$p.pas"
    fpc -Mdelphi -O2 -FE"$work" -o"$work/${p}_fpc" "$work/$p.pas" > "$work/$p.fpc.log" 2>&1 || echo "fpc failed on $p" >&2
done

# Best CPU time of [runs] runs of a command (user+system seconds of the child, to
# the microsecond); prints seconds or "-" when the command printed nothing.
best() {
    python3 - "$runs" "$work/out.txt" "$@" <<'PY'
import resource, subprocess, sys
runs, out, cmd = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
best = None
for _ in range(runs):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    with open(out, "w") as f:
        subprocess.run(cmd, stdout=f, stderr=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    t = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    with open(out, "rb") as f:
        if not f.read(1):
            print("-")
            sys.exit()
    best = t if best is None else min(best, t)
print("%.3f" % best)
PY
}

ratio() { if [ "$1" = - ] || [ "$2" = - ]; then echo -; else awk "BEGIN{ if ($2 == 0) print \"-\"; else printf \"%.2f\", $1 / $2 }"; fi; }
printf "%-8s %8s %8s %8s %8s %8s   %s\n" program Pascal Basic "Lua 5.4" "Python 3" "fpc -O2" "ratios (fib, loop: to Lua; text: to Python)"
for p in fib loop text; do
    tp=$(best "$runner" --print - "$here/$p.psc")
    tb=$(best "$runner" --print - "$here/$p.bsc")
    tl=$(best lua5.4 "$here/$p.lua")
    ty=$(best python3 "$here/$p.py")
    tf=$(best "$work/${p}_fpc")
    ref=$tl
    [ "$p" = text ] && ref=$ty
    printf "%-8s %8s %8s %8s %8s %8s   Pascal %s, Basic %s\n" "$p" "$tp" "$tb" "$tl" "$ty" "$tf" "$(ratio "$tp" "$ref")" "$(ratio "$tb" "$ref")"
done

# The debugger: the loop with a breakpoint on the line after it (reached once, the
# run goes on at once), and stepping over the call of the loop's routine (over
# 30M instructions), each beside the same run without the debugger.
for d in psc bsc; do
    if [ $d = psc ]; then after=9; call=12; else after=7; call=9; fi
    t0=$(best "$bench" "$here/loop.$d")
    tbp=$(best "$bench" --break $after "$here/loop.$d")
    tso=$(best "$bench" --break $call --step-over "$here/loop.$d")
    echo "loop.$d: no debugger $t0, breakpoint set $tbp ($(ratio "$tbp" "$t0")x), stepping over the loop $tso ($(ratio "$tso" "$t0")x)"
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
ct=$("$bench" --compile-only --time --repeat 5 "$work/big.psc" 2>&1 | awk '/compile:/ {print $2}')
echo "compile a $lines-line unit: $ct ms CPU (mean of 5)"

# Memory: a million-element array of short strings, peak resident set minus the
# same program with an empty main block.
rss() { /usr/bin/time -o "$work/rss.txt" -f "%M" "$@" > /dev/null 2>&1; tail -1 "$work/rss.txt"; }
echo "begin end." > "$work/empty.psc"
echo "" > "$work/empty.lua"
m_eng=$(( $(rss "$runner" "$here/strings.psc") - $(rss "$runner" "$work/empty.psc") ))
m_lua=$(( $(rss lua5.4 "$here/strings.lua") - $(rss lua5.4 "$work/empty.lua") ))
echo "1M short strings: engine $m_eng KiB, Lua 5.4 $m_lua KiB (ratio $(awk "BEGIN{printf \"%.2f\", $m_eng / $m_lua}"))"

# Start-up: an empty program through tapewright-run, wall and CPU time, best of 10.
bestwall=""
bestcpu=""
for ((r = 0; r < 10; r++)); do
    t0=$(date +%s%N)
    /usr/bin/time -o "$work/time.txt" -f "%U %S" "$runner" "$work/empty.psc" > /dev/null 2>&1
    t1=$(date +%s%N)
    w=$(( (t1 - t0) / 1000 ))
    c=$(tail -1 "$work/time.txt" | awk '{printf "%d", ($1 + $2) * 1000}')
    if [ -z "$bestwall" ] || [ $w -lt $bestwall ]; then bestwall=$w; fi
    if [ -z "$bestcpu" ] || [ $c -lt $bestcpu ]; then bestcpu=$c; fi
done
lw=""
for ((r = 0; r < 10; r++)); do
    t0=$(date +%s%N); lua5.4 "$work/empty.lua" > /dev/null 2>&1; t1=$(date +%s%N)
    w=$(( (t1 - t0) / 1000 ))
    if [ -z "$lw" ] || [ $w -lt $lw ]; then lw=$w; fi
done
echo "empty program: tapewright-run $(awk "BEGIN{printf \"%.1f\", $bestwall / 1000}") ms wall ($bestcpu ms CPU), Lua 5.4 $(awk "BEGIN{printf \"%.1f\", $lw / 1000}") ms wall"
