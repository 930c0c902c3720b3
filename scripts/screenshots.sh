#!/usr/bin/env bash
# Renders the settings window's tabs, the menu-bar item's open menu and the playground into docs/screenshots/,
# offscreen, on a simulated desktop where a few apps have run. Usage: scripts/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target dowsel-screenshots >/dev/null
mkdir -p docs/screenshots
# DejaVu Sans, whichever family the machine prefers; and the Help tab, the fullest, under Noto Sans, which
# KDE uses and fontconfig prefers where it is installed.
QT_QPA_PLATFORM=offscreen build/release/tools/screenshots/dowsel-screenshots docs/screenshots "DejaVu Sans"
noto=$(mktemp -d)
trap 'rm -rf "$noto"' EXIT
QT_QPA_PLATFORM=offscreen build/release/tools/screenshots/dowsel-screenshots "$noto" "Noto Sans"
cp "$noto/help.png" docs/screenshots/help-noto-sans.png
