// How long the settings window takes to build and show, and to show again once built, on a simulated desktop
// with a dozen apps and a full activity list. Prints the medians in milliseconds.
// Usage: QT_QPA_PLATFORM=offscreen dowsel-window-timing [runs]
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/activity.h"
#include "core/config.h"
#include "core/log.h"
#include "platform/posix/temporary_folder.h"
#include "platform/sim/desktop.h"
#include "shell/app_delegate.h"
#include "ui/views.h"

namespace {

using namespace dowsel;
using Clock = std::chrono::steady_clock;

// A floating-point duration keeps the fraction: 1500 microseconds become 1.5, not 1.
double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes a copy, so the caller's order survives the sort. Of 21 values it returns index 10, the
// middle one; an even count gives the upper of the two middle values. The list must not be empty.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // atoi() gives 0 for text that is no number, and max() lifts that to 1, so median() has at least
  // one value.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  const platform::posix::TemporaryFolder home("dowsel-window-timing");
  platform::sim::Desktop desktop(home.path());
  // Bound before config.save(), so that the settings go to the simulated desktop's home.
  platform::bind(desktop.platform());
  Config config;
  config.armAll = true;
  for (int i = 0; i < 20; ++i) config.excluded.insert("com.example.protected" + std::to_string(i));
  config.save();
  for (int i = 0; i < 12; ++i) {
    desktop.addApplication(
        {.pid = 500 + i, .bundleID = "com.example.app" + std::to_string(i), .name = "App " + std::to_string(i)});
  }
  for (int i = 0; i < 200; ++i)
    Activity::shared().record({{}, "App", "com.example.app", "red dot", 0, "quitting", true});
  desktop.runDue();
  std::unique_ptr<AppDelegate> delegate =
      AppDelegate::install(desktop.platform(), ui::makeViews(home / "Dowsel-state.ini"));
  delegate->applicationDidFinishLaunching();

  std::vector<double> first;
  std::vector<double> again;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    delegate->showWindow(std::nullopt);
    // Handling the posted events before the clock is read counts the work that showing the window
    // leaves to the event loop.
    QApplication::processEvents();
    const auto shown = Clock::now();
    delegate->showWindow("apps");
    QApplication::processEvents();
    const auto shownAgain = Clock::now();
    first.push_back(milliseconds(shown - start));
    again.push_back(milliseconds(shownAgain - shown));
    // Closing the window and running the work then due happen after the last clock reading, so
    // neither is timed.
    delegate->mainWindow()->windowWillClose();
    desktop.runDue();
  }
  std::printf("settings window: built and shown %.1f ms, shown again %.1f ms (medians of %d)\n", median(first),
              median(again), runs);
  // The delegate goes while the desktop it was installed on still exists, and the log is flushed
  // after it, so lines logged on the way out are written too.
  delegate.reset();
  Log::shared().flush();
  return 0;
}
