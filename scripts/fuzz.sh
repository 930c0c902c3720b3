#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each, all at once, for the given number of seconds (60 by default)
# on its committed seeds. Fails when any target crashes, leaks, times out or draws a sanitizer report.
# Usage: scripts/fuzz.sh [seconds]
#
# New inputs go to build/fuzz/runs/TARGET/corpus (kept between runs, so longer runs build on earlier
# ones); the seeds under fuzz/ are only read. Failing inputs land in build/fuzz/runs/TARGET/ as
# crash-*, leak-*, timeout-* or oom-*, with the target's output in build/fuzz/runs/TARGET/log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "usage: scripts/fuzz.sh [seconds]" >&2; exit 1; }

# libFuzzer ships with clang's runtime libraries; llvm gives the sanitizers their symbolizer.
scripts/install-deps.sh clang libclang-rt-14-dev llvm
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# target, its dictionary, its seed folders: the parser also reads the replay's scripts.
targets=(
  "settings_reader settings.dict settings_reader"
  "script_parser script.dict script_parser replay"
  "replay script.dict replay"
  "update_reply json.dict update_reply"
  "x11_properties x11.dict x11_properties"
)

# The targets' temporary homes see a save or a log line per input: on a memory file system a sync is free.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

runs=build/fuzz/runs
declare -A pids
for entry in "${targets[@]}"; do
  read -r name dict seeds <<<"$entry"
  dir=$runs/$name
  mkdir -p "$dir/corpus"
  touch "$dir/started"
  seedDirs=()
  for s in $seeds; do seedDirs+=("fuzz/$s/seeds"); done
  # The first folder takes what the run finds; the seed folders after it are read only.
  "build/fuzz/fuzz/fuzz_$name" "$dir/corpus" "${seedDirs[@]}" \
    -max_total_time="$seconds" -max_len=4096 -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
    -dict="fuzz/$dict" -artifact_prefix="$dir/" >"$dir/log" 2>&1 &
  pids[$name]=$!
done

failed=0
for entry in "${targets[@]}"; do
  read -r name _ <<<"$entry"
  dir=$runs/$name
  status=0
  wait "${pids[$name]}" || status=$?
  final_stat() { awk -v key="stat::$1:" '$1 == key { print $2 }' "$dir/log"; }
  runs_done=$(final_stat number_of_executed_units)
  new_units=$(final_stat new_units_added)
  peak=$(final_stat peak_rss_mb)
  coverage=$(grep -o 'cov: [0-9]*' "$dir/log" | tail -n 1 || true)
  # A report the exit status missed still fails the run.
  if [ "$status" -ne 0 ] || grep -qE '^==[0-9]+==ERROR|runtime error:|^SUMMARY: ' "$dir/log"; then
    failed=1
    found=$(find "$dir" -maxdepth 1 -newer "$dir/started" -name '*-*' -printf ', %p')
    echo "FAIL $name: exit $status; see $dir/log$found"
  else
    echo "ok   $name: ${runs_done:-?} runs in ${seconds} s, ${coverage:-cov: ?}, ${new_units:-0} new inputs, peak ${peak:-?} MB"
  fi
done
exit "$failed"
