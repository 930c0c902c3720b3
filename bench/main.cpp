/*
 * Runs the registered benchmarks through the reporter that prints the ratio table after the usual
 * console output.
 */
#include <benchmark/benchmark.h>

#include "ratio_table.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  dowsel::bench::RatioTableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
