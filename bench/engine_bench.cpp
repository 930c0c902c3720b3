// One quit decision for an app with 1, 10 and 100 windows, and Engine::start() over growing window counts:
// their time and the accessibility calls they make.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "core/activity.h"
#include "core/log.h"
#include "ratio_table.h"
#include "sim_scene.h"

namespace dowsel::bench {
namespace {

namespace sim = platform::sim;
using Clock = std::chrono::steady_clock;

// Seconds as a double, the unit SetIterationTime() expects.
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Each iteration closes one window, times the decision 0.3 s later and, untimed, opens a new window in its place.
// With live = false the decision walks every step up to the master switch and never quits the app.
void BM_Decision(benchmark::State& state) {
  const int windows = static_cast<int>(state.range(0));
  SimScene scene({"live = false", "arm = *"});
  scene.addApps(1, windows);
  // startEngine() also lets the simulated clock run on and flushes the log, so start-up work is
  // over before the first iteration.
  scene.startEngine();
  sim::Desktop& desktop = scene.desktop();

  std::string closing = SimScene::windowID(0, 0);
  std::uint64_t calls = 0;
  std::int64_t decisions = 0;
  for (auto _ : state) {
    desktop.closeWindow(closing);
    desktop.runDue();
    // The counter is read outside the clocked span, here and after the time is set, so reading it
    // costs the decision nothing.
    const std::uint64_t before = scene.accessibilityCalls();
    const Clock::time_point start = Clock::now();
    // Simulated time jumps by 0.3 s and the work due within it runs; what is timed is the real
    // time this takes.
    desktop.advanceBy(platform::Duration::seconds(0.3));
    state.SetIterationTime(secondsSince(start));
    calls += scene.accessibilityCalls() - before;

    // A fresh identifier for each replacement, "again1", then "again2", which the next iteration
    // closes. The app is thus back at its full window count before each close: with 10 windows,
    // the decision is made with 9 left.
    closing = "again" + std::to_string(++decisions);
    sim::WindowSpec window;
    window.id = closing;
    window.pid = SimScene::firstPID;
    window.title = "Again";
    desktop.openWindow(window);
    desktop.runDue();
    // A regular flush keeps log lines from piling up over a long run, outside the timed span.
    if (decisions % 256 == 0) Log::shared().flush();
  }
  // kAvgIterations divides the sum by the number of iterations, giving calls per decision.
  state.counters["ax_calls"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kAvgIterations);
  if (Activity::shared().entries().empty()) state.SkipWithError("no decision was made");
}

// UseManualTime() makes the library use the times set by hand and adds "/manual_time" to the name,
// which the rows below must spell out.
BENCHMARK(BM_Decision)->ArgName("windows")->Arg(1)->Arg(10)->Arg(100)->UseManualTime();

// 200 apps, with 5 to 40 windows each; only start() is timed.
constexpr int startApps = 200;

void BM_EngineStart(benchmark::State& state) {
  const int windowsPerApp = static_cast<int>(state.range(0));
  std::uint64_t calls = 0;
  double seconds = 0;
  for (auto _ : state) {
    // Each iteration needs an engine that has not started yet, so the scene is built anew,
    // untimed.
    SimScene scene;
    scene.addApps(startApps, windowsPerApp);
    Engine& engine = scene.createEngine();
    const std::uint64_t before = scene.accessibilityCalls();
    const Clock::time_point start = Clock::now();
    engine.start();
    const double elapsed = secondsSince(start);
    state.SetIterationTime(elapsed);
    seconds += elapsed;
    calls += scene.accessibilityCalls() - before;
  }
  const double windows = startApps * windowsPerApp;
  // The fit runs over the total number of windows, not the argument: 5 per app gives 200 x 5 =
  // 1000.
  state.SetComplexityN(static_cast<std::int64_t>(windows));
  state.counters["ax_calls"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kAvgIterations);
  state.counters["ax_calls_per_window"] =
      benchmark::Counter(static_cast<double>(calls) / windows, benchmark::Counter::kAvgIterations);
  // Total seconds become nanoseconds per window, then are averaged over the iterations. A roughly
  // constant figure across the four sizes means linear growth.
  state.counters["ns_per_window"] = benchmark::Counter(seconds * 1e9 / windows, benchmark::Counter::kAvgIterations);
}

// Complexity() adds aggregate lines for the fit to the console output; the ratio table skips them,
// as they are not medians.
BENCHMARK(BM_EngineStart)
    ->ArgName("windows_per_app")
    ->Arg(5)
    ->Arg(10)
    ->Arg(20)
    ->Arg(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The empty baseline leaves these rows without ratio or verdict; they show the time and the
// counters.
const bool rowsAdded = [] {
  for (const int windows : {1, 10, 100}) {
    addRatioRow({"one decision (close + report)",
                 std::to_string(windows) + " windows",
                 "BM_Decision/windows:" + std::to_string(windows) + "/manual_time",
                 "",
                 std::nullopt,
                 {"ax_calls"},
                 ""});
  }
  for (const int windows : {5, 10, 20, 40}) {
    addRatioRow({"Engine::start()",
                 "200 apps x " + std::to_string(windows) + " windows",
                 "BM_EngineStart/windows_per_app:" + std::to_string(windows) + "/manual_time",
                 "",
                 std::nullopt,
                 {"ax_calls", "ax_calls_per_window", "ns_per_window"},
                 ""});
  }
  return true;
}();

}  // namespace
}  // namespace dowsel::bench
