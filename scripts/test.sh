#!/usr/bin/env bash
# Builds and runs every test. Usage: scripts/test.sh [preset]   (dev by default; see CMakePresets.json)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-dev}

scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
