#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/desktop.h"
#include "screen.h"

namespace dowsel::playground {

struct SampleWindow {
  std::string title;
  std::optional<Rect> frame;  // none: the desktop's next default place
  bool unsaved = false;       // closing it asks first, with a save sheet
};

struct SampleApp {
  platform::sim::AppSpec process;
  std::string key;                    // window ids are KEY-N
  std::string newWindowTitle;         // of the windows the user opens later, numbered
  bool quitsWithLastWindow = false;   // a one-window utility: closing that window quits it
  std::vector<SampleWindow> windows;  // opened at launch
};

// The familiar applications of the playground, and how they answer the user as real ones would: a press on a
// red dot closes the window a moment later, a document with unsaved changes asks first with a sheet, and a
// one-window utility quits with its window. Every answer is queued on the desktop's main queue, so Dowsel has
// seen the click by then; a hung app answers nothing.
class SampleApps {
 public:
  static constexpr platform::Duration reactionTime = platform::Duration::microseconds(100'000);

  explicit SampleApps(platform::sim::Desktop& desktop);

  // Finder, Mail, Preview, Terminal, Calculator, TextEdit: the Dock's order when all are launched.
  const std::vector<SampleApp>& catalogue() const { return catalogue_; }
  // The starting desktop: every app launched with its windows, the last one frontmost.
  void launchAll();
  // Launches one, which opens its windows and comes to the front; nothing when it runs already.
  void launch(ProcessId pid);
  // A new window of a running app, in front.
  void openWindow(ProcessId pid);

  // The user pressed the window's red dot; a disabled one does nothing.
  void closeButtonPressed(const std::string& windowID);
  void sheetButtonPressed(const std::string& windowID, SheetButton button);

 private:
  const SampleApp* app(ProcessId pid) const;
  void open(const SampleApp& app, const SampleWindow& window);
  void later(std::function<void()> reaction);

  platform::sim::Desktop& desktop_;
  std::vector<SampleApp> catalogue_;
  std::map<std::string, int> opened_;  // windows each app has opened, by key
  std::set<std::string> unsaved_;
};

}  // namespace dowsel::playground
