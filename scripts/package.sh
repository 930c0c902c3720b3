#!/usr/bin/env bash
# Builds the Debian package: build/package/dowsel_VERSION_ARCH.deb, with dowsel, dowsel-sim, the desktop
# entry, the icons, the man pages and the Qt 6 libraries it needs declared.
# Install it with:  sudo apt-get install ./build/package/dowsel_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

# dpkg-shlibdeps (dpkg-dev) finds the libraries the programs link.
scripts/install-deps.sh dpkg-dev file
cmake --preset package >/dev/null
cmake --build --preset package
(cd build/package && cpack -G DEB >/dev/null)
ls build/package/dowsel_*.deb
