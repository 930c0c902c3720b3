// Opening the menu-bar item's menu: its rows rebuilt from a fresh read of a 200-line settings file, with the
// activity list full, beside Config::load() of the same file alone.
#include <benchmark/benchmark.h>

#include "core/activity.h"
#include "core/config.h"
#include "long_settings.h"
#include "paired_times.h"
#include "ratio_table.h"
#include "shell/status_item_controller.h"
#include "sim_scene.h"

namespace dowsel::bench {
namespace {

void BM_MenuOpen(benchmark::State& state) {
  SimScene scene;
  saveLongSettings();
  scene.addApps(1, 1);
  scene.desktop().setFrontmost(SimScene::firstPID);  // so the menu offers to protect it
  scene.desktop().runDue();
  for (int i = 0; i < 200; ++i) {
    Activity::shared().record({{}, "App " + std::to_string(i), "com.example.app", "red dot", 0, "quitting", true});
  }
  StatusItemController item(scene.desktop().platform(), {});
  PairedTimes times;
  for (auto _ : state) {
    times.measure([&] { item.menuNeedsUpdate(); }, [] { benchmark::DoNotOptimize(Config::load()); });
  }
  times.report(state);
  if (item.menu().size() != 17) state.SkipWithError("the menu lacks rows it should have");
}

BENCHMARK(BM_MenuOpen);

const bool rowsAdded = [] {
  addRatioRow({"opening the menu", "200-line settings, 200 decisions", "BM_MenuOpen", pairedBaseline, 1.5, {}, ""});
  return true;
}();

}  // namespace
}  // namespace dowsel::bench
