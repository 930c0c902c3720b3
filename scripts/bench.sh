#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them: Google Benchmark's usual output, then a table of every figure
# beside its baseline from the same run. Usage: scripts/bench.sh [Google Benchmark flag ...]
# Each benchmark runs five times, interleaved at random with the others, and the table compares medians: one
# run on a busy machine is noise. Flags given come last and so win (--benchmark_filter=Click, say).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh libbenchmark-dev libspdlog-dev libinih-dev pkg-config
cmake --preset bench >/dev/null
cmake --build --preset bench

build/bench/bench/dowsel_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true "$@"
