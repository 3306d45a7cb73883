#!/bin/sh
# Regenerates tests/engine/pascal/*.out: each program is compiled by Free Pascal
# in Delphi mode and its standard output becomes the expected output of the
# engine's conformance test. Where Delphi gives another answer than Free Pascal,
# delphi_corrections.txt replaces Free Pascal's line with Delphi's (each with its
# reason); a correction whose line no longer appears stops the script, so none
# goes stale unnoticed. Run after adding or changing a program.
set -e
here=$(cd "$(dirname "$0")" && pwd)
corrections="$here/delphi_corrections.txt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for src in "$here"/pascal/*.psc; do
    name=$(basename "$src" .psc)
    cp "$src" "$work/$name.pas"
    if ! fpc -Mdelphi -FE"$work" -o"$work/$name" "$work/$name.pas" > "$work/$name.log" 2>&1; then
        echo "fpc failed on $src:" >&2
        grep -E "Error|Fatal" "$work/$name.log" >&2
        exit 1
    fi
    (cd "$work" && LC_ALL=C "./$name") > "$work/$name.fpc"
    # Records of delphi_corrections.txt: "file:", "fpc:" (or "fpc-start:", which
    # matches the start of a line) and "delphi:" lines (the text after the first
    # blank); "#" lines give the reason.
    if ! awk -v out="$name.out" -v list="$corrections" '
        BEGIN {
            n = 0
            while ((getline line < list) > 0) {
                if (line ~ /^file: /) { f = substr(line, 7) }
                else if (line ~ /^fpc: /) { from = substr(line, 6); start = 0 }
                else if (line ~ /^fpc-start: /) { from = substr(line, 12); start = 1 }
                else if (line ~ /^delphi: / && f == out) {
                    n++; src[n] = from; dst[n] = substr(line, 9); used[n] = 0; prefix[n] = start
                }
            }
        }
        {
            for (k = 1; k <= n; k++)
                if (prefix[k] ? index($0, src[k]) == 1 : $0 == src[k]) { $0 = dst[k]; used[k] = 1; break }
            print
        }
        END {
            bad = 0
            for (k = 1; k <= n; k++)
                if (!used[k]) { print "stale correction for " out ": " src[k] > "/dev/stderr"; bad = 1 }
            exit bad
        }' "$work/$name.fpc" > "$here/pascal/$name.out"; then
        exit 1
    fi
    echo "$name.out"
done
