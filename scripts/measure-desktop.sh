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

# Wake-ups are the voluntary context switches, one line per thread: "TID COUNT". A thread's count is its own,
# so only threads alive at both ends of the window can be compared (one that exits takes its count with it).
threadWakeups() {
  local task
  for task in /proc/"$1"/task/*; do
    awk -v tid="${task##*/}" '/^voluntary_ctxt_switches/ { print tid, $2 }' "$task/status" 2>/dev/null || true
  done
}
threads() { ls /proc/"$1"/task | sort; }
ticks() { awk '{ print $14 + $15 }' /proc/"$1"/stat; }
rss() { awk '/^VmRSS/ { print $2 }' /proc/"$1"/status; }

# Start-up has settled once the set of threads has stayed the same for 2 s (at least 3 s after the start, at
# most 20 s): Qt's worker threads come and go while the program starts.
settle() {
  local pid=$1 last now steady=0 waited=0
  sleep 3
  last=$(threads "$pid")
  while [ $steady -lt 4 ] && [ $waited -lt 34 ]; do
    sleep 0.5
    waited=$((waited + 1))
    now=$(threads "$pid")
    if [ "$now" = "$last" ]; then steady=$((steady + 1)); else steady=0; fi
    last=$now
  done
}

measure() {
  local name=$1
  shift
  HOME=$home XDG_CONFIG_HOME= XDG_STATE_HOME= XDG_RUNTIME_DIR=$home/runtime "$@" >/dev/null 2>&1 &
  local pid=$!
  settle $pid
  local w0 t0 w1 t1 memory wakeups
  w0=$(threadWakeups $pid)
  t0=$(ticks $pid)
  sleep 10
  w1=$(threadWakeups $pid)
  t1=$(ticks $pid)
  memory=$(rss $pid)
  kill -TERM $pid
  wait $pid || true
  # Summed over the threads present at both ends only.
  wakeups=$(awk 'NR == FNR { before[$1] = $2; next } $1 in before { s += $2 - before[$1] } END { print s + 0 }' \
    <(echo "$w0") <(echo "$w1"))
  local hz
  hz=$(getconf CLK_TCK)
  awk -v n="$name" -v w="$wakeups" -v t=$((t1 - t0)) -v hz="$hz" -v m="$memory" \
    'BEGIN { printf "%-22s %8.1f wake-ups/s %7.2f %% CPU %9d kB resident\n", n, w / 10, 100 * t / hz / 10, m }'
  echo "$memory" >"$home/$name.rss"
}

echo "idle, once start-up has settled (10 s):"
measure dowsel build/release/app/dowsel --playground
measure minimal-tray build/release/bench/desktop/dowsel-minimal-tray
measure minimal-tray-shown build/release/bench/desktop/dowsel-minimal-tray shown
ratio() { awk -v a="$(cat "$home/$1.rss")" -v b="$(cat "$home/$2.rss")" 'BEGIN { printf "%.2f", a / b }'; }
echo "resident memory: $(ratio dowsel minimal-tray)× the minimal tray program with a hidden window (target ≤ 1.3×);"
echo "                 $(ratio dowsel minimal-tray-shown)× the same with its window shown as large as the playground"
QT_QPA_PLATFORM=offscreen build/release/bench/desktop/dowsel-window-timing
