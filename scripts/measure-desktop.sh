#!/usr/bin/env bash
# Measures the desktop program as a whole, on a virtual display (Xvfb): once started and left alone, how often
# it wakes and how much processor it takes over 10 s (it should be neither), its resident memory beside a
# minimal Qt tray program's, and how long the settings window takes to appear.
# Usage: scripts/measure-desktop.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh xvfb xauth
cmake --preset release >/dev/null
cmake --build --preset release --target dowsel dowsel-minimal-tray dowsel-window-timing >/dev/null

if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"; fi

# A home and a runtime folder of its own: it never meets a copy the user runs.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime"

# Sums over every thread of the process: wake-ups are the voluntary context switches.
wakeups() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s }'; }
ticks() { awk '{ print $14 + $15 }' /proc/"$1"/stat; }
rss() { awk '/^VmRSS/ { print $2 }' /proc/"$1"/status; }

measure() {
  local name=$1
  shift
  HOME=$home XDG_CONFIG_HOME= XDG_STATE_HOME= XDG_RUNTIME_DIR=$home/runtime "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep 3
  local w0 t0 w1 t1 memory
  w0=$(wakeups $pid)
  t0=$(ticks $pid)
  sleep 10
  w1=$(wakeups $pid)
  t1=$(ticks $pid)
  memory=$(rss $pid)
  kill -TERM $pid
  wait $pid || true
  local hz
  hz=$(getconf CLK_TCK)
  awk -v n="$name" -v w=$((w1 - w0)) -v t=$((t1 - t0)) -v hz="$hz" -v m="$memory" \
    'BEGIN { printf "%-22s %8.1f wake-ups/s %7.2f %% CPU %9d kB resident\n", n, w / 10, 100 * t / hz / 10, m }'
  echo "$memory" >"$home/$name.rss"
}

echo "idle, after start (10 s):"
measure dowsel build/release/app/dowsel
measure minimal-tray build/release/bench/desktop/dowsel-minimal-tray
measure minimal-tray-shown build/release/bench/desktop/dowsel-minimal-tray shown
ratio() { awk -v a="$(cat "$home/$1.rss")" -v b="$(cat "$home/$2.rss")" 'BEGIN { printf "%.2f", a / b }'; }
echo "resident memory: $(ratio dowsel minimal-tray)× the minimal tray program with a hidden window (target ≤ 1.3×);"
echo "                 $(ratio dowsel minimal-tray-shown)× the same with its window shown as large as the playground"
QT_QPA_PLATFORM=offscreen build/release/bench/desktop/dowsel-window-timing
