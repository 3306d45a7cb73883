#!/bin/sh
# Rebuilds the expected .out files beside this script from the Pascal case
# programs, compiled by Free Pascal in Delphi mode. Run it after changing a
# program; the C++ tests read the .out files and never need the compiler.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C
for prog in numbers strings dates; do
  if ! fpc -Mdelphi -FU"$work" -FE"$work" "$here/$prog.pas" >"$work/$prog.log" 2>&1; then
    cat "$work/$prog.log" >&2
    exit 1
  fi
  "$work/$prog" >"$here/$prog.out"
  echo "$prog.out: $(wc -l <"$here/$prog.out") cases"
done
