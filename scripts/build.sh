#!/usr/bin/env bash
# Configures and builds Tapewright into build/ (or $TW_BUILD_DIR).
# TW_SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer;
# TW_WERROR=1 turns compiler warnings into errors (the test command sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TW_BUILD_DIR:-build}
args=(-S . -B "$build" -DCMAKE_BUILD_TYPE=${TW_BUILD_TYPE:-RelWithDebInfo})
if [ "${TW_SANITIZE:-0}" = 1 ]; then args+=(-DTW_SANITIZE=ON); fi
if [ "${TW_WERROR:-0}" = 1 ]; then args+=(-DTW_WERROR=ON); fi
cmake "${args[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" "$@"
