#!/usr/bin/env bash
# Sets up the machine, builds Tapewright and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
echo "Nothing to start yet." >&2
