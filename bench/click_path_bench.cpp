// The click path: handleClick for a click that hits no close button, beside a bare loop over the same rectangles
// in one flat array, and for one that hits a cached one, beside the same loop plus what every hit must do (read
// the window's title, write the log line), each timed in alternation with its yardstick.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/log.h"
#include "observe/ax.h"
#include "paired_times.h"
#include "platform/geometry.h"
#include "ratio_table.h"
#include "sim_scene.h"

namespace dowsel::bench {
namespace {

using platform::Point;
using platform::Rect;

// Every cached close button, frontmost app set, so a click that misses everything could fall back to live
// reads: it must not make any.
class ClickScene {
 public:
  ClickScene(int frames, int watchers) : framesPerApp_(frames / watchers), apps_(watchers) {
    scene_.addApps(apps_, framesPerApp_);
    scene_.startEngine();
    scene_.desktop().setFrontmost(SimScene::firstPID);
  }

  Engine& engine() { return scene_.engine(); }
  SimScene& scene() { return scene_; }

  // The rectangles the engine caches, in the order it scans them: watchers by pid, and within a watcher
  // the order its window list gave, the most recently opened first.
  std::vector<Rect> flatFrames() {
    std::vector<Rect> frames;
    for (int app = 0; app < apps_; ++app) {
      for (int w = framesPerApp_ - 1; w >= 0; --w) {
        frames.push_back(scene_.desktop().closeButtonFrame(SimScene::windowID(app, w))->insetBy(-2, -2));
      }
    }
    return frames;
  }

  // The window of lastScannedCloseButton() and its app's name.
  Element lastScannedWindow() {
    Accessibility& ax = *scene_.desktop().platform().accessibility;
    const std::string title = "App" + std::to_string(apps_ - 1) + " window 0";
    for (const Element& window : axElements(ax, ax.createApplication(SimScene::firstPID + apps_ - 1), "AXWindows")) {
      if (windowTitle(ax, window) == title) return window;
    }
    throw std::runtime_error("no window " + title);
  }
  std::string lastAppName() const { return "App" + std::to_string(apps_ - 1); }

  // On the last rectangle scanned: the first window of the last app.
  Point lastScannedCloseButton() {
    const Rect button = *scene_.desktop().closeButtonFrame(SimScene::windowID(apps_ - 1, 0));
    return {button.origin.x + button.size.width / 2, button.origin.y + button.size.height / 2};
  }

  // Inside the windows' spread, between close buttons.
  Point between() const {
    const int rows = (apps_ * framesPerApp_ + 49) / 50;
    return {25 * 40 + 30, (rows / 2) * 40 + 30.0};
  }

 private:
  SimScene scene_;
  int framesPerApp_;
  int apps_;
};

std::int64_t bareHit(const std::vector<Rect>& frames, Point p) {
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].contains(p)) return static_cast<std::int64_t>(i);
  }
  return -1;
}

void BM_ClickMiss(benchmark::State& state) {
  ClickScene click(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const std::vector<Rect> frames = click.flatFrames();
  const Point p = click.between();
  const std::uint64_t before = click.scene().accessibilityCalls();
  PairedTimes times;
  for (auto _ : state) {
    times.measure([&] { click.engine().handleClick(p, 0, std::nullopt); },
                  [&] { benchmark::DoNotOptimize(bareHit(frames, p)); });
  }
  times.report(state);
  state.counters["ax_calls"] = benchmark::Counter(static_cast<double>(click.scene().accessibilityCalls() - before),
                                                  benchmark::Counter::kAvgIterations);
  if (!click.engine().recentClicks().empty()) state.SkipWithError("the miss hit a close button");
  if (bareHit(frames, p) != -1) state.SkipWithError("the bare loop's miss hit a close button");
}

// Each hit also schedules its blocked-close check 0.35 s on: the clock moves past them after every batch,
// untimed, so the main queue stays as small as a real one would (the checks' own reads are left out of the
// count); the log is written out every so many batches.
constexpr int batchesBetweenFlushes = 16;

void BM_ClickHit(benchmark::State& state) {
  ClickScene click(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const std::vector<Rect> frames = click.flatFrames();
  const Point p = click.lastScannedCloseButton();
  Accessibility& ax = *click.scene().desktop().platform().accessibility;
  const Element window = click.lastScannedWindow();
  const std::string name = click.lastAppName();
  // What no hit can do without: find the rectangle, read the title, log the line.
  const auto necessaryWork = [&] {
    benchmark::DoNotOptimize(bareHit(frames, p));
    log("red dot clicked — " + name + " \"" + windowTitle(ax, window) + "\"  (cached)");
  };
  std::uint64_t calls = 0;
  std::int64_t hits = 0;
  PairedTimes times;
  int sinceFlush = 0;
  for (auto _ : state) {
    const std::uint64_t mark = click.scene().accessibilityCalls();
    times.measure([&] { click.engine().handleClick(p, 0, std::nullopt); }, necessaryWork);
    calls += click.scene().accessibilityCalls() - mark;
    hits += PairedTimes::batch;
    click.scene().desktop().advanceBy(platform::Duration::seconds(0.5));
    if (++sinceFlush == batchesBetweenFlushes) {
      Log::shared().flush();
      sinceFlush = 0;
    }
  }
  times.report(state);
  // The yardstick's title reads are counted too: one per hit of ours, one per hit of its.
  state.counters["ax_calls"] = static_cast<double>(calls) / static_cast<double>(2 * hits);
  if (click.engine().recentClicks().size() != 1) state.SkipWithError("the hit was not recorded");
  if (bareHit(frames, p) != static_cast<std::int64_t>(frames.size()) - 1) {
    state.SkipWithError("the bare loop did not scan to the last rectangle");
  }
}

// frames, watchers: every split of 10, 200 and 2,000 frames over 1, 20 and 200 watchers with a frame each.
const std::vector<std::pair<int, int>> sizes = {{10, 1}, {200, 1}, {200, 20}, {2000, 1}, {2000, 20}, {2000, 200}};

void registerSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"frames", "watchers"});
  for (const auto& [frames, watchers] : sizes) b->Args({frames, watchers});
}

BENCHMARK(BM_ClickMiss)->Apply(registerSizes);
BENCHMARK(BM_ClickHit)->Apply(registerSizes);

// The click miss scans one array whatever the number of watchers; at 2,000 frames the loop is most of it.
std::optional<double> missTarget(int frames, int watchers) {
  if (frames != 2000) return std::nullopt;
  return watchers == 200 ? 1.3 : 1.2;
}

const bool rowsAdded = [] {
  for (const auto& [frames, watchers] : sizes) {
    const std::string args = "/frames:" + std::to_string(frames) + "/watchers:" + std::to_string(watchers);
    const std::string size = std::to_string(frames) + " frames / " + std::to_string(watchers) + " watchers";
    addRatioRow({"click miss",
                 size,
                 "BM_ClickMiss" + args,
                 pairedBaseline,
                 missTarget(frames, watchers),
                 {"ax_calls"},
                 "ax_calls"});
    addRatioRow({"click hit on the last frame scanned, beside the loop + title read + log line",
                 size,
                 "BM_ClickHit" + args,
                 pairedBaseline,
                 1.5,
                 {"ax_calls"},
                 ""});
  }
  return true;
}();

}  // namespace
}  // namespace dowsel::bench
