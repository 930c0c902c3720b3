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

  // Which of the two goes first alternates: whatever the first batch after a pause pays (a cold cache, a
  // thread to wake) falls on each alike.
  template <class Ours, class Baseline>
  void measure(Ours&& ours, Baseline&& baseline) {
    if (oursFirst_) {
      ours_ += timed(ours);
      baseline_ += timed(baseline);
    } else {
      baseline_ += timed(baseline);
      ours_ += timed(ours);
    }
    oursFirst_ = !oursFirst_;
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

  template <class Work>
  static Clock::duration timed(Work& work) {
    const auto start = Clock::now();
    for (int i = 0; i < batch; ++i) work();
    return Clock::now() - start;
  }

  Clock::duration ours_{};
  Clock::duration baseline_{};
  std::int64_t calls_ = 0;
  bool oursFirst_ = true;
};

}  // namespace dowsel::bench
