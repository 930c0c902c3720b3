#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dowsel::bench {

// One line of the closing table: a benchmark of ours beside its baseline from the same run.
struct RatioRow {
  std::string what;                   // what is measured
  std::string sizes;                  // the case
  std::string ours;                   // the benchmark's full name, arguments included
  std::string baseline;               // the baseline's full name, or pairedBaseline; empty when the row has none
  std::optional<double> target;       // the highest ratio that passes; none: the row only reports
  std::vector<std::string> counters;  // counters of ours shown beside the times, in this order
  std::string zeroCounter;            // a counter of ours that must be 0 for a pass, if any
};

// The baseline of a benchmark that times ours and its baseline itself, in alternation, and reports them as
// the counters "ours_ns" and "baseline_ns".
inline const std::string pairedBaseline = "(paired)";

// Rows are added where their benchmarks are registered.
void addRatioRow(RatioRow row);

// The console's usual output, then the table: per row the times of ours and of the baseline (the median of
// the repetitions when there are several), their ratio and whether it meets the target.
class RatioTableReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  struct Figure {
    double nanoseconds = 0;
    std::map<std::string, double> counters;
    bool median = false;
  };
  void printTable() const;

  std::map<std::string, Figure> figures_;  // by benchmark name
};

}  // namespace dowsel::bench
