#pragma once

#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/sim/desktop.h"

// The simulated screen as the playground draws it, in the desktop's own points (origin top-left, y down):
// where the menu bar, the Dock, title bars, their dots and sheets are, and what a point hits. Drawing and
// hit-testing both use these, so what is drawn is what is pressed.
namespace dowsel::playground {

using platform::Point;
using platform::ProcessId;
using platform::Rect;
using platform::sim::DesktopSnapshot;

inline constexpr double menuBarHeight = 24;
inline constexpr double titleBarHeight = 28;

Rect screenRect();
Rect menuBarRect();
// The frontmost app's name, which opens its menu.
Rect appMenuRect();
// Dowsel's item at the right of the menu bar.
Rect dowselItemRect();

// The regular apps, Dowsel's own among them while it is regular, in the workspace's order.
std::vector<DesktopSnapshot::App> dockApps(const DesktopSnapshot& snapshot);
Rect dockRect(std::size_t apps);
Rect dockIconRect(std::size_t apps, std::size_t index);

Rect titleBarRect(const Rect& frame);
// The red dot is the model's close button itself; the other two lights stand right of it.
Rect minimizeButtonRect(const Rect& closeButton);
Rect zoomButtonRect(const Rect& closeButton);

enum class SheetButton { dontSave, cancel, save };
inline constexpr SheetButton sheetButtons[] = {SheetButton::dontSave, SheetButton::cancel, SheetButton::save};
const char* sheetButtonTitle(SheetButton button);
// A save sheet hangs from the bottom of the title bar.
Rect sheetRect(const Rect& frame);
Rect sheetButtonRect(const Rect& frame, SheetButton button);

// What a press at a point lands on: what is in front wins.
struct Hit {
  enum class Kind { nothing, menuBar, appMenu, dowselItem, dock, dockIcon, closeButton, sheetButton, titleBar, window };
  Kind kind = Kind::nothing;
  std::string windowID;  // closeButton, sheetButton, titleBar, window
  ProcessId pid = 0;     // dockIcon
  SheetButton sheetButton = SheetButton::cancel;
};
// dowselItem: whether Dowsel's item is in the menu bar.
Hit hitTest(const DesktopSnapshot& snapshot, Point at, bool dowselItem);

// The window that ⌘W closes: the front window of the frontmost app.
const DesktopSnapshot::Window* frontWindow(const DesktopSnapshot& snapshot);
const DesktopSnapshot::Window* findWindow(const DesktopSnapshot& snapshot, const std::string& id);
const DesktopSnapshot::App* findApp(const DesktopSnapshot& snapshot, ProcessId pid);

}  // namespace dowsel::playground
