#!/usr/bin/env bash
# Builds the session replayer and replays the demo session: Dowsel's log of a few minutes on a simulated desktop.
# Usage: scripts/demo.sh [script.dsim]
set -euo pipefail
cd "$(dirname "$0")/.."
script=${1:-scenarios/demo.dsim}

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target dowsel-sim >/dev/null
build/release/tools/dowsel-sim/dowsel-sim run "$script"
