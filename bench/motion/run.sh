#!/usr/bin/env bash
# Builds and runs the toolpath benchmark: a generated NC program read through the NC
# editor as the Plot page reads it, drawn once at a window's size and again after a
# zoom, beside the time to load it into the editor. Targets: 1,000,000 lines read and
# first drawn in under 1 s; 10,000,000 lines without running out of memory. The
# arguments are line counts (default 1000000; try "1000000 10000000").
exec "$(dirname "$0")/../common/run-bench.sh" motion bench_motion_plot "$@"
