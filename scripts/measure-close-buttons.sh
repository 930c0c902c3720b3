#!/usr/bin/env bash
# Measures the X11 backend's close button against each window manager's own, pixel by pixel: under each
# manager, every pixel at a title bar's right end is pressed through XTEST, and a press that makes the manager ask
# the window to close is the real button. Prints, per manager, where the real button and the backend's (grown by
# the engine's 2-point margin) lie, recall (real button pixels taken for the button) and precision (the
# backend's pixels that really close). Each manager runs in an Xvfb of its own; a manager that is not installed
# or cannot start here is skipped, saying so.
# Usage: scripts/measure-close-buttons.sh [--stride N] [--left] [--layout LAYOUT] [MANAGER ...]
#   MANAGER: openbox xfwm4 metacity marco fluxbox icewm awesome jwm (the default), or i3 blackbox pekwm wmaker
#   kwin_x11 mutter muffin. --stride N presses every N-th pixel each way, for a quicker look.
#   --left measures the left end; --layout gives metacity, mutter, marco and muffin that GSettings button-layout
#   ("close,minimize:") and kwin_x11 that "ButtonsOnLeft:ButtonsOnRight" ("XI:A").
# The heavier managers are not installed by scripts/install-deps.sh; to measure them:
#   scripts/install-deps.sh wmaker blackbox pekwm kwin-x11 breeze mutter muffin cinnamon-settings-daemon
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target dowsel_measure_close_buttons >/dev/null
exec build/dev/tests/x11/backend/dowsel_measure_close_buttons "$@"
