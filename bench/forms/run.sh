#!/usr/bin/env bash
# Builds and runs the script form benchmark: a form of 200 components built from its
# design and shown by a script, ten times. Target: under 100 ms a showing.
exec "$(dirname "$0")/../common/run-bench.sh" forms bench_forms_show "$@"
