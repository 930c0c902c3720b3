// The click path on a real X11 desktop: handleClick for a click that hits no close button with 200 real windows
// open, beside the bare loop over the same rectangles, and the X requests it makes (none: the cache and the
// mirror answer).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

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

void BM_X11ClickMiss(benchmark::State& state) {
  X11Scene scene(static_cast<int>(state.range(0)));
  if (!scene.problem().empty()) {
    state.SkipWithError(scene.problem().c_str());
    return;
  }
  const std::vector<platform::Rect> frames = scene.cachedFrames();
  const platform::Point p = scene.insideAWindow();
  const std::uint64_t before = scene.x11().requestsSent();
  PairedTimes times;
  for (auto _ : state) {
    const platform::WindowID pressedOn = scene.windows().front();  // the window the point lies in
    times.measure([&] { scene.engine().handleClick(p, 0, pressedOn); },
                  [&] { benchmark::DoNotOptimize(bareHit(frames, p)); });
  }
  times.report(state);
  state.counters["x_requests"] =
      benchmark::Counter(static_cast<double>(scene.x11().requestsSent() - before), benchmark::Counter::kAvgIterations);
  if (frames.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("not every button was cached");
  if (!scene.engine().recentClicks().empty()) state.SkipWithError("the miss hit a close button");
  if (bareHit(frames, p) != -1) state.SkipWithError("the bare loop's miss hit a close button");
}

BENCHMARK(BM_X11ClickMiss)->ArgName("windows")->Arg(200)->Iterations(2000);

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
               "BM_X11ClickMiss/windows:200/iterations:2000",
               pairedBaseline,
               std::nullopt,
               {"x_requests"},
               "x_requests"});
  return true;
}();

}  // namespace
}  // namespace dowsel::bench
