#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Usage: scripts/install-deps.sh [--demo] [extra package ...]
#   --demo: only what the session replayer needs (scripts/demo.sh); otherwise everything the desktop program and
#   the tests need as well.
# While another program installs packages, waits for it (up to ten minutes) instead of failing.
set -euo pipefail

# The replayer: a compiler, CMake and ninja, and the JSON reader the update check's replies go through.
packages=(g++ cmake ninja-build nlohmann-json3-dev)
if [ "${1:-}" = --demo ]; then
  shift
else
  # dbus-daemon: the Qt tests give the file manager, and an application quit over the bus, a session bus of their own.
  packages+=(pkg-config libgtest-dev libgmock-dev qt6-base-dev qt6-svg-dev dbus-daemon
    # The X11 desktop: xcb and the extensions it reaches; an X server, a window manager and real clients for its tests.
    libxcb1-dev libxcb-ewmh-dev libxcb-icccm4-dev libxcb-xinput-dev libxcb-res0-dev libxcb-xtest0-dev
    # An overlay that presses go through, for the tests' own client.
    libxcb-shape0-dev
    # GSettings, where the GNOME-family window managers publish their button layouts.
    libglib2.0-dev
    xvfb openbox xterm x11-apps
    # The default sans-serif families of the common desktops, which the settings window's tabs are tested under.
    fonts-dejavu-core fonts-noto-core fonts-cantarell fonts-liberation2
    # AT-SPI for the title bars apps draw (sd-bus); the accessibility bus and GTK 3 and 4 header-bar windows for its
    # tests.
    libsystemd-dev at-spi2-core libgtk-3-dev libgtk-4-dev
    # The close-button harness runs under each window manager that shows a close button its own way; xfwm4 reads
    # its settings over a session bus (xfconf), marco needs MATE's settings schemas and draws with MATE's default
    # theme (Menta, in mate-themes), as on a MATE desktop.
    xfwm4 xfconf metacity marco mate-settings-daemon-common mate-themes fluxbox icewm awesome jwm i3-wm)
fi
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
lockWait=600
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

# apt-get waits for dpkg's lock by itself (DPkg::Lock::Timeout), but not for the package lists' or the download
# folder's: while another program holds one of those, try again until the wait is over.
aptGet() {
  local deadline=$((SECONDS + lockWait)) told=
  until "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=$lockWait "$@" 2>"$errors"; do
    if ! grep -q 'Could not get lock' "$errors" || [ $SECONDS -ge $deadline ]; then
      cat "$errors" >&2
      return 1
    fi
    [ -n "$told" ] || echo "Waiting for another program to finish with the package manager…" >&2
    told=1
    sleep 5
  done
  cat "$errors" >&2
}

echo "Installing: ${missing[*]}"
aptGet update -qq
aptGet install -y -qq --no-install-recommends "${missing[@]}"
