#!/bin/sh
# Regenerates tests/engine/pascal/*.out: each program is compiled by Free Pascal
# in Delphi mode and its standard output becomes the expected output of the
# engine's conformance test. Run after adding or changing a program.
set -e
here=$(cd "$(dirname "$0")" && pwd)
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
    (cd "$work" && LC_ALL=C "./$name") > "$here/pascal/$name.out"
    echo "$name.out"
done
