// A window whose title bar the app draws, as the X11 backend adopts it: the AT-SPI read of its close button, from
// the backend's start to the button placed, in AT-SPI round trips and calls and in X requests (counted, not timed;
// the time beside them is the whole read's, the accessibility bus's answers included). Each iteration is a fresh
// backend over the same window, so nothing learnt by the last one helps.
#include <benchmark/benchmark.h>
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "header_bar_apps.h"
#include "ratio_table.h"
#include "x11_scene.h"

namespace dowsel::bench {
namespace {

bool placed(const platform::x11::X11Desktop& desktop, xcb_window_t window) {
  const auto* managed = desktop.mirror().find(window);
  return managed != nullptr && desktop.closeButtonOf(*managed).has_value();
}

// Runs the backend's loop until the window's close button is placed, or the time is up.
bool untilPlaced(platform::x11::X11Desktop& desktop, xcb_window_t window, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!placed(desktop, window)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    pollfd ready{desktop.fileDescriptor(), POLLIN, 0};
    ::poll(&ready, 1, 50);
    desktop.dispatch();
  }
  return true;
}

void BM_X11DrawnTitleBarRead(benchmark::State& state, const char* app, const char* missing) {
  if (app == nullptr) {
    state.SkipWithError(missing);
    return;
  }
  X11Scene scene(0, app);
  if (!scene.problem().empty()) {
    state.SkipWithError(scene.problem().c_str());
    return;
  }
  const xcb_window_t window = scene.windows().front();
  double roundTrips = 0, calls = 0, requests = 0, startRequests = 0;
  for (auto _ : state) {
    platform::x11::X11Desktop::Options options;
    options.display = scene.display().c_str();
    options.dataFolders = {};
    options.sessionBus = scene.sessionBus();
    std::string problem;
    const auto desktop = platform::x11::X11Desktop::open(std::move(options), problem);
    if (!desktop) {
      state.SkipWithError(problem.c_str());
      return;
    }
    const std::uint64_t atStart = desktop->requestsSent();
    if (!untilPlaced(*desktop, window, std::chrono::seconds(5))) {
      state.SkipWithError("the close button was not read");
      return;
    }
    roundTrips += desktop->lastDrawnTitleBarRoundTrips();
    calls += static_cast<double>(desktop->accessibilityCalls());
    requests += static_cast<double>(desktop->requestsSent() - atStart);
    startRequests += static_cast<double>(atStart);
  }
  const auto perRead = [&](double total) { return benchmark::Counter(total, benchmark::Counter::kAvgIterations); };
  // The read's own round trips on the accessibility bus (its address asked on the session bus not counted), every
  // call on both buses, the X requests from the start's end to the button placed, and the start's own requests.
  state.counters["atspi_round_trips"] = perRead(roundTrips);
  state.counters["atspi_calls"] = perRead(calls);
  state.counters["x_requests"] = perRead(requests);
  state.counters["x_requests_start"] = perRead(startRequests);
}

BENCHMARK_CAPTURE(BM_X11DrawnTitleBarRead, gtk3_header_bar, gtk3HeaderBarApp, "GTK 3 was missing at build time")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_X11DrawnTitleBarRead, gtk4, gtk4HeaderBarApp, "GTK 4 was missing at build time")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

const bool rowsAdded = [] {
  for (const char* toolkit : {"gtk3_header_bar", "gtk4"}) {
    addRatioRow({"a drawn title bar's close button read through AT-SPI at adoption",
                 toolkit,
                 std::string("BM_X11DrawnTitleBarRead/") + toolkit + "/iterations:10",
                 "",
                 std::nullopt,
                 {"atspi_round_trips", "atspi_calls", "x_requests"},
                 ""});
  }
  return true;
}();

}  // namespace
}  // namespace dowsel::bench
