/*
 * Computes the layout of the simulated screen as pure functions and resolves a point to what lies
 * there. Nothing is stored: each rectangle is derived from the display size, a window frame or the
 * number of Dock icons. hitTest() combines these rectangles with a desktop snapshot, trying the
 * menu bar, then the Dock, then the windows. The lookups at the end return pointers into the
 * snapshot passed in, so the snapshot must outlive them.
 */
#include "screen.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace dowsel::playground {
namespace {

using platform::sim::CloseButtonKind;
using platform::sim::Desktop;

constexpr double dockIconSize = 56;
constexpr double dockGap = 8;
constexpr double dockBottomMargin = 4;
constexpr double sheetHeight = 132;
constexpr double sheetButtonWidth = 96;
constexpr double sheetButtonHeight = 24;
constexpr double sheetPadding = 16;

// A traffic light `n` places right of the close button.
Rect rightOf(const Rect& closeButton, int n) {
  // Lights are 20 points apart: with the close button at x = 10, n = 1 gives 30 and n = 2 gives
  // 50.
  return {{closeButton.origin.x + 20 * n, closeButton.origin.y}, closeButton.size};
}

Hit on(Hit::Kind kind, std::string windowID = {}) {
  Hit hit;
  hit.kind = kind;
  hit.windowID = std::move(windowID);
  return hit;
}

}  // namespace

Rect screenRect() { return {{0, 0}, Desktop::mainDisplay}; }
Rect menuBarRect() { return {{0, 0}, {Desktop::mainDisplay.width, menuBarHeight}}; }
Rect appMenuRect() { return {{12, 0}, {180, menuBarHeight}}; }
// 44 from the right edge less a width of 32 leaves a 12-point margin, the same as at the left of
// the app menu.
Rect dowselItemRect() { return {{Desktop::mainDisplay.width - 44, 0}, {32, menuBarHeight}}; }

std::vector<DesktopSnapshot::App> dockApps(const DesktopSnapshot& snapshot) {
  std::vector<DesktopSnapshot::App> apps;
  std::copy_if(snapshot.apps.begin(), snapshot.apps.end(), std::back_inserter(apps),
               [](const DesktopSnapshot::App& app) { return app.policy == platform::ActivationPolicy::regular; });
  return apps;
}

// One gap leads and one follows each icon, so three icons need 8 + 3 × 64 = 200 points, centred on
// the display.
Rect dockRect(std::size_t apps) {
  const double width = dockGap + static_cast<double>(apps) * (dockIconSize + dockGap);
  const double height = dockIconSize + 2 * dockGap;
  return {{(Desktop::mainDisplay.width - width) / 2, Desktop::mainDisplay.height - dockBottomMargin - height},
          {width, height}};
}

// `apps` must be the count given to dockRect(), since the Dock's left edge moves with it. Icon 2
// starts 8 + 2 × 64 = 136 points into the Dock.
Rect dockIconRect(std::size_t apps, std::size_t index) {
  const Rect dock = dockRect(apps);
  return {{dock.origin.x + dockGap + static_cast<double>(index) * (dockIconSize + dockGap), dock.origin.y + dockGap},
          {dockIconSize, dockIconSize}};
}

Rect titleBarRect(const Rect& frame) {
  // A frame lower than the title bar is all title bar, so the bar never reaches below its window.
  return {frame.origin, {frame.size.width, std::min(titleBarHeight, frame.size.height)}};
}

Rect minimizeButtonRect(const Rect& closeButton) { return rightOf(closeButton, 1); }
Rect zoomButtonRect(const Rect& closeButton) { return rightOf(closeButton, 2); }

const char* sheetButtonTitle(SheetButton button) {
  switch (button) {
    case SheetButton::dontSave:
      return "Don't Save";
    case SheetButton::cancel:
      return "Cancel";
    case SheetButton::save:
      return "Save";
  }
  return "";
}

Rect sheetRect(const Rect& frame) {
  // An 800-point window gets the full 420; a 400-point one gets 376, leaving 12 points at each
  // side.
  const double width = std::min(frame.size.width - 24, 420.0);
  return {{frame.origin.x + (frame.size.width - width) / 2, frame.origin.y + titleBarHeight}, {width, sheetHeight}};
}

Rect sheetButtonRect(const Rect& frame, SheetButton button) {
  const Rect sheet = sheetRect(frame);
  const double y = sheet.origin.y + sheet.size.height - sheetPadding - sheetButtonHeight;
  const double right = sheet.origin.x + sheet.size.width - sheetPadding;
  // "Don't Save" stands apart at the left; "Cancel" and "Save" at the right, the default last.
  const double x = button == SheetButton::dontSave ? sheet.origin.x + sheetPadding
                   : button == SheetButton::cancel ? right - 2 * sheetButtonWidth - 8
                                                   : right - sheetButtonWidth;
  return {{x, y}, {sheetButtonWidth, sheetButtonHeight}};
}

Hit hitTest(const DesktopSnapshot& snapshot, Point at, bool dowselItem) {
  using Kind = Hit::Kind;
  // A window may reach past the display, but a point out there hits nothing.
  if (!screenRect().contains(at)) return {};
  if (menuBarRect().contains(at)) {
    if (dowselItem && dowselItemRect().contains(at)) return on(Kind::dowselItem);
    if (snapshot.frontmost && appMenuRect().contains(at)) return on(Kind::appMenu);
    return on(Kind::menuBar);
  }
  const auto dock = dockApps(snapshot);
  // Without the empty check, dockRect(0) would still catch presses, being 8 points wide.
  if (!dock.empty() && dockRect(dock.size()).contains(at)) {
    for (std::size_t i = 0; i < dock.size(); ++i) {
      if (!dockIconRect(dock.size(), i).contains(at)) continue;
      Hit hit = on(Kind::dockIcon);
      hit.pid = dock[i].pid;
      return hit;
    }
    // The gaps around the icons belong to the Dock, so a press there does not fall through to a
    // window behind.
    return on(Kind::dock);
  }
  // The first window containing the point decides, so the snapshot must list windows front to
  // back.
  for (const DesktopSnapshot::Window& window : snapshot.windows) {
    if (!window.frame.contains(at)) continue;
    if (window.sheets > 0 && sheetRect(window.frame).contains(at)) {
      for (SheetButton button : sheetButtons) {
        if (!sheetButtonRect(window.frame, button).contains(at)) continue;
        Hit hit = on(Kind::sheetButton, window.id);
        hit.sheetButton = button;
        return hit;
      }
      // The rest of the sheet counts as its window, with no button pressed.
      return on(Kind::window, window.id);
    }
    if (window.closeButton != CloseButtonKind::none && window.closeButtonFrame.contains(at)) {
      return on(Kind::closeButton, window.id);
    }
    // Tested after the close button, which would otherwise be reported as title bar. The other two
    // lights have no kind of their own.
    if (titleBarRect(window.frame).contains(at)) return on(Kind::titleBar, window.id);
    return on(Kind::window, window.id);
  }
  return {};
}

const DesktopSnapshot::Window* frontWindow(const DesktopSnapshot& snapshot) {
  if (!snapshot.frontmost) return nullptr;
  // Relies on the same front-to-back order as hitTest(): the first window with the frontmost app's
  // pid is its front one. Null if that app has no window.
  const auto it = std::find_if(snapshot.windows.begin(), snapshot.windows.end(),
                               [&](const DesktopSnapshot::Window& w) { return w.pid == *snapshot.frontmost; });
  return it == snapshot.windows.end() ? nullptr : &*it;
}

const DesktopSnapshot::Window* findWindow(const DesktopSnapshot& snapshot, const std::string& id) {
  const auto it = std::find_if(snapshot.windows.begin(), snapshot.windows.end(),
                               [&](const DesktopSnapshot::Window& w) { return w.id == id; });
  return it == snapshot.windows.end() ? nullptr : &*it;
}

const DesktopSnapshot::App* findApp(const DesktopSnapshot& snapshot, ProcessId pid) {
  const auto it = std::find_if(snapshot.apps.begin(), snapshot.apps.end(),
                               [&](const DesktopSnapshot::App& a) { return a.pid == pid; });
  return it == snapshot.apps.end() ? nullptr : &*it;
}

}  // namespace dowsel::playground
