#!/usr/bin/env bash
# Compiles the language test programs and the example scripts into seeds of the
# compiled-file fuzz corpus (tests/fuzz/corpus/fuzz_pcu/, files named by their SHA-1).
# Run it after a change of the compiled-file format, so that the corpus starts from
# files the loader accepts and the mutations reach the decoder, the verifier and the VM:
#
#   tests/fuzz/seed_pcu.sh [BUILD_DIR]          (default build/)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runner="$build/bin/tapewright-run"
[ -x "$runner" ] || { echo "seed_pcu.sh: $runner is not built" >&2; exit 1; }
corpus=tests/fuzz/corpus/fuzz_pcu
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

added=0
for src in tests/engine/pascal/*.psc tests/engine/basic/programs/*.bsc examples/scripts/*.psc examples/scripts/*.bsc; do
    [ -f "$src" ] || continue
    out="$scratch/seed.pcu"
    rm -f "$out"
    if "$runner" --compile-only "$out" "$src" >/dev/null 2>&1 && [ -s "$out" ]; then
        name=$(sha1sum "$out" | cut -d' ' -f1)
        if [ ! -f "$corpus/$name" ]; then
            cp "$out" "$corpus/$name"
            added=$((added + 1))
        fi
    else
        echo "seed_pcu.sh: $src does not compile on its own, skipped" >&2
    fi
done
echo "seed_pcu.sh: $added new seeds in $corpus"
