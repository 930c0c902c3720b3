#!/usr/bin/env bash
# Builds the session replayer and replays the demo session: Dowsel's log of a few minutes on a simulated desktop.
# Usage: scripts/demo.sh [script.dsim]
# Only the replayer is built (the demo preset: no Qt, no X11, no tests), so only its few packages are installed.
set -euo pipefail
cd "$(dirname "$0")/.."
script=${1:-scenarios/demo.dsim}

scripts/install-deps.sh --demo
cmake --preset demo >/dev/null
cmake --build --preset demo --target dowsel-sim >/dev/null
build/demo/tools/dowsel-sim/dowsel-sim run "$script"
