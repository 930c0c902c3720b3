// The click path on a real X11 desktop: handleClick for a click that hits no close button with 200 real windows
// open, and again with a window whose title bar the app draws beside them, beside the bare loop over the same
// rectangles, and the X requests and AT-SPI calls it makes (none: the cache and the mirror answer).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "header_bar_apps.h"
#include "paired_times.h"
#include "ratio_table.h"
#include "x11_scene.h"

namespace dowsel::bench {
namespace {

std::int64_t bareHit(const std::vector<platform::Rect>& frames, platform::Point p) {
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].contains(p)) return static_cast<std::int64_t>(i);
  }
  return -1;
}

// drawingApp: none for the benchmark's own windows alone; else that app's window too.
void BM_X11ClickMiss(benchmark::State& state, const char* drawingApp, const char* missing) {
  if (drawingApp == nullptr) {
    state.SkipWithError(missing);
    return;
  }
  X11Scene scene(static_cast<int>(state.range(0)), drawingApp);
  if (!scene.problem().empty()) {
    state.SkipWithError(scene.problem().c_str());
    return;
  }
  const std::vector<platform::Rect> frames = scene.cachedFrames();
  const platform::Point p = scene.insideAWindow();
  const std::uint64_t before = scene.x11().requestsSent();
  const std::uint64_t callsBefore = scene.x11().accessibilityCalls();
  PairedTimes times;
  for (auto _ : state) {
    const platform::WindowID pressedOn = scene.windows().front();  // the window the point lies in
    times.measure([&] { scene.engine().handleClick(p, 0, pressedOn); },
                  [&] { benchmark::DoNotOptimize(bareHit(frames, p)); });
  }
  times.report(state);
  state.counters["x_requests"] =
      benchmark::Counter(static_cast<double>(scene.x11().requestsSent() - before), benchmark::Counter::kAvgIterations);
  state.counters["atspi_calls"] = benchmark::Counter(
      static_cast<double>(scene.x11().accessibilityCalls() - callsBefore), benchmark::Counter::kAvgIterations);
  if (frames.size() != scene.windows().size()) state.SkipWithError("not every button was cached");
  if (!scene.engine().recentClicks().empty()) state.SkipWithError("the miss hit a close button");
  if (bareHit(frames, p) != -1) state.SkipWithError("the bare loop's miss hit a close button");
}

BENCHMARK_CAPTURE(BM_X11ClickMiss, own_windows, "", "")->ArgName("windows")->Arg(200)->Iterations(2000);
BENCHMARK_CAPTURE(BM_X11ClickMiss, and_a_gtk3_header_bar, gtk3HeaderBarApp, "GTK 3 was missing at build time")
    ->ArgName("windows")
    ->Arg(200)
    ->Iterations(2000);

// The backend's start over the windows already open: their properties, frames and owners read in batches.
void BM_X11Start(benchmark::State& state) {
  X11Scene scene(static_cast<int>(state.range(0)));
  if (!scene.problem().empty()) {
    state.SkipWithError(scene.problem().c_str());
    return;
  }
  std::uint64_t requests = 0;
  for (auto _ : state) {
    platform::x11::X11Desktop::Options options;
    options.display = scene.display().c_str();
    options.dataFolders = {};
    std::string problem;
    const auto desktop = platform::x11::X11Desktop::open(std::move(options), problem);
    if (!desktop) {
      state.SkipWithError(problem.c_str());
      return;
    }
    requests = desktop->requestsSent();
  }
  state.counters["x_requests_per_window"] = static_cast<double>(requests) / static_cast<double>(state.range(0));
}

BENCHMARK(BM_X11Start)->ArgName("windows")->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(20);

const bool rowsAdded = [] {
  addRatioRow({"click miss on a real X11 desktop (Xvfb, openbox)",
               "200 windows / 1 app",
               "BM_X11ClickMiss/own_windows/windows:200/iterations:2000",
               pairedBaseline,
               std::nullopt,
               {"x_requests", "atspi_calls"},
               "x_requests"});
  addRatioRow({"click miss on a real X11 desktop, one title bar read through AT-SPI",
               "200 windows + a GTK 3 header bar / 2 apps",
               "BM_X11ClickMiss/and_a_gtk3_header_bar/windows:200/iterations:2000",
               pairedBaseline,
               std::nullopt,
               {"x_requests", "atspi_calls"},
               "x_requests"});
  return true;
}();

}  // namespace
}  // namespace dowsel::bench
