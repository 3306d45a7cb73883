#!/usr/bin/env bash
# Builds and runs the NC editor benchmark: a generated 1,000,000-line program loaded
# into the workbench's NC editor, a script doing SelectAll and Scale('X', 2) run over
# it, the result saved; each step beside the in-memory line store, and the headless
# runner (tapewright-run) doing the same work in the same run. Target: each editor
# step at most 2 s. An argument sets the number of lines.
exec "$(dirname "$0")/../common/run-bench.sh" app bench_app_nceditor "$@"
