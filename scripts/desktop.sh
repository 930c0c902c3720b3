#!/usr/bin/env bash
# Builds and starts the desktop program: Dowsel in the system tray, over the live simulated Mac desktop of the
# playground window. Needs a display (under Xvfb it runs too: xvfb-run scripts/desktop.sh).
# Usage: scripts/desktop.sh [dowsel's options: --play FILE.dsim [--speed N] | --help | --version]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
# The first build takes a few minutes: its progress shows.
cmake --build --preset release --target dowsel
exec build/release/app/dowsel "$@"
