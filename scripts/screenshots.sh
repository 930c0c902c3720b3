#!/usr/bin/env bash
# Renders the settings window's tabs, the menu-bar item's open menu and the playground into docs/screenshots/,
# offscreen, on a simulated desktop where a few apps have run. Usage: scripts/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target dowsel-screenshots >/dev/null
mkdir -p docs/screenshots
QT_QPA_PLATFORM=offscreen build/release/tools/screenshots/dowsel-screenshots docs/screenshots
