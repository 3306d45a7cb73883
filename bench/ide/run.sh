#!/usr/bin/env bash
# Builds and runs the designer benchmark: opening a project whose form holds 200
# components (the project file, both units and the form file, read strictly), and
# opening it and showing the form in the designer, drawn. Target: each under 100 ms.
exec "$(dirname "$0")/../common/run-bench.sh" ide bench_ide_designer "$@"
