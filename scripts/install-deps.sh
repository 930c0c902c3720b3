#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Usage: scripts/install-deps.sh [extra package ...]
set -euo pipefail

# dbus-daemon: the Qt tests give the file manager, and an application quit over the bus, a session bus of their own.
packages=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev qt6-base-dev qt6-svg-dev dbus-daemon
  # The X11 desktop: xcb and the extensions it reaches; an X server, a window manager and real clients for its tests.
  libxcb1-dev libxcb-ewmh-dev libxcb-icccm4-dev libxcb-xinput-dev libxcb-res0-dev libxcb-xtest0-dev
  xvfb openbox xterm x11-apps
  # The close-button harness runs under each window manager that shows a close button its own way; xfwm4 reads
  # its settings over a session bus (xfconf), marco needs MATE's settings schemas.
  xfwm4 xfconf metacity marco mate-settings-daemon-common fluxbox icewm awesome jwm i3-wm
  "$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
