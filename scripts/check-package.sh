#!/usr/bin/env bash
# Builds the Debian package and checks it: its contents, its desktop entry and the autostart entry the
# program writes (desktop-file-validate), the package itself (lintian, where installed), and that every file
# the entries and the man pages name is where they expect it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh desktop-file-utils
scripts/package.sh >/dev/null
deb=$(ls build/package/dowsel_*.deb)
echo "== $deb"
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Architecture\|Depends\): /  \1: /p'

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root/pkg"
dpkg-deb -c "$deb" | awk '{print "  " $6}' | grep -v '/$'

failed=0
fail() { echo "FAIL: $*"; failed=1; }
expect_file() { [ -f "$root/pkg/$1" ] || fail "missing /$1"; }

entry=$root/pkg/usr/share/applications/dowsel.desktop
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
value() { sed -n "s/^$2=//p" "$1" | head -n 1; }

# What the desktop entry names: the program on PATH, the icon in the hicolor theme.
expect_file "usr/bin/$(value "$entry" Exec)"
icon=$(value "$entry" Icon)
for size in 16x16 32x32 48x48 64x64 128x128 256x256; do expect_file "usr/share/icons/hicolor/$size/apps/$icon.png"; done
expect_file "usr/share/icons/hicolor/scalable/apps/$icon.svg"
# What the man pages and the program itself need.
for page in dowsel dowsel-sim; do expect_file "usr/share/man/man1/$page.1.gz"; done
expect_file usr/bin/dowsel-sim
for image in menubar-active menubar-paused; do expect_file "usr/share/dowsel/$image.png"; done
expect_file usr/share/doc/dowsel/copyright

# The autostart entry, as the program writes it on a first run (start at login): a fresh home, no display.
home=$root/home
mkdir -p "$home"
HOME=$home XDG_CONFIG_HOME= XDG_STATE_HOME= QT_QPA_PLATFORM=offscreen "$root/pkg/usr/bin/dowsel" --playground 2>/dev/null &
program=$!
for _ in $(seq 50); do [ -f "$home/.config/autostart/dowsel.desktop" ] && break; sleep 0.1; done
kill -TERM "$program" 2>/dev/null || true
wait "$program" || fail "dowsel did not end cleanly on SIGTERM"
autostart=$home/.config/autostart/dowsel.desktop
if [ -f "$autostart" ]; then
  desktop-file-validate "$autostart" || fail "the autostart entry does not validate"
  for key in Name Icon Comment; do
    [ "$(value "$autostart" $key)" = "$(value "$entry" $key)" ] || fail "the autostart entry's $key differs"
  done
else
  fail "no autostart entry after a first run"
fi

if command -v lintian >/dev/null; then
  if lintian --fail-on error "$deb" 2>&1 | grep -v 'root privileges'; then :; fi
  lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors"
else
  echo "(lintian is not installed: skipped)"
fi

[ "$failed" -eq 0 ] && echo "package check: ok"
exit "$failed"
