#!/usr/bin/env bash
# Builds the Debian package and checks it: its contents, its desktop entry and the autostart entry the
# program writes (desktop-file-validate; both must start the program), its icons' sizes, the package itself
# (lintian: a warning fails it as an error does), and that every file the entries and the man pages name is
# where they expect it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh desktop-file-utils lintian file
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

# What the desktop entry names: the program on PATH, the icon in the hicolor theme, each of the size its folder
# says.
[ "$(value "$entry" Exec)" = dowsel ] || fail "the desktop entry's Exec is not dowsel"
expect_file usr/bin/dowsel
icon=$(value "$entry" Icon)
for size in 16x16 24x24 32x32 48x48 64x64 128x128 256x256; do expect_file "usr/share/icons/hicolor/$size/apps/$icon.png"; done
for png in "$root"/pkg/usr/share/icons/hicolor/*/apps/*.png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  drawn=$(file -b "$png" | sed -n 's/^PNG image data, \([0-9]*\) x \([0-9]*\),.*/\1x\2/p')
  [ "$drawn" = "$size" ] || fail "${png#"$root/pkg"} is ${drawn:-no PNG image}, not $size"
done
expect_file "usr/share/icons/hicolor/scalable/apps/$icon.svg"
# What the man pages and the program itself need.
for page in dowsel dowsel-sim; do expect_file "usr/share/man/man1/$page.1.gz"; done
expect_file usr/bin/dowsel-sim
for image in menubar-active menubar-paused; do expect_file "usr/share/dowsel/$image.png"; done
expect_file usr/share/doc/dowsel/copyright

# The autostart entry, as the program writes it on a first run (start at login): a fresh home, no display, and a
# runtime folder of its own, so that it never hands over to a copy the user runs.
home=$root/home
runtime=$root/runtime
mkdir -p "$home"
mkdir -m 700 "$runtime"
HOME=$home XDG_CONFIG_HOME= XDG_STATE_HOME= XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=offscreen \
  "$root/pkg/usr/bin/dowsel" 2>/dev/null &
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
  # It starts the program by its absolute path, which TryExec names too: gone, it starts nothing.
  program_path=$(value "$autostart" Exec)
  if [[ $program_path != /* || $program_path == *[[:space:]\"\'\\]* ]]; then
    fail "the autostart entry's Exec is not a plain absolute path: $program_path"
  else
    "$program_path" --version >/dev/null || fail "the autostart entry's Exec does not run: $program_path --version"
  fi
  [ "$(value "$autostart" TryExec)" = "$program_path" ] || fail "the autostart entry's TryExec is not its Exec"
else
  fail "no autostart entry after a first run"
fi

# Every tag is shown; warnings fail the check as errors do, and so does any tag about hardening.
tags=$root/lintian
lintian --fail-on error,warning --display-info "$deb" >"$tags" 2>&1 || fail "lintian reports errors or warnings"
grep -v 'root privileges' "$tags" || true
if grep -q ' hardening-' "$tags"; then fail "lintian finds the programs not hardened"; fi

[ "$failed" -eq 0 ] && echo "package check: ok"
exit "$failed"
