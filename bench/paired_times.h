#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace dowsel::bench {

// Ours and its baseline run in alternating batches, each batch timed on its own: on a busy machine both
// see the same slowdowns, so their ratio holds where two benchmarks run seconds apart would drift.
// The table reads the counters with pairedBaseline.
class PairedTimes {
 public:
  static constexpr int batch = 64;

  template <class Ours, class Baseline>
  void measure(Ours&& ours, Baseline&& baseline) {
    const auto start = Clock::now();
    for (int i = 0; i < batch; ++i) ours();
    const auto middle = Clock::now();
    for (int i = 0; i < batch; ++i) baseline();
    ours_ += middle - start;
    baseline_ += Clock::now() - middle;
    calls_ += batch;
  }

  void report(benchmark::State& state) const {
    const auto perCall = [this](Clock::duration total) {
      return std::chrono::duration<double, std::nano>(total).count() / static_cast<double>(calls_);
    };
    state.counters["ours_ns"] = perCall(ours_);
    state.counters["baseline_ns"] = perCall(baseline_);
  }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::duration ours_{};
  Clock::duration baseline_{};
  std::int64_t calls_ = 0;
};

}  // namespace dowsel::bench
