#pragma once

#include <functional>
#include <memory>

#include "platform/window.h"

namespace dowsel {

class MainWindowController;
class StatusItemController;

// The settings window on screen, as its controller drives it (NSWindow). The view reads everything it draws
// from the controller and forwards every click to it; when the user closes the window it calls
// MainWindowController::windowWillClose().
class SettingsWindowView : public platform::Window {
 public:
  virtual ~SettingsWindowView() = default;
  // showWindow: then makeKeyAndOrderFront: — the window comes to the front and takes the keyboard.
  virtual void show() = 0;
  // The controller's values changed: draw them again.
  virtual void redraw() = 0;
};

// The menu-bar item on screen (NSStatusItem). Its menu is rebuilt with StatusItemController::menuNeedsUpdate()
// each time it is about to open.
class StatusItemView {
 public:
  virtual ~StatusItemView() = default;
  // The icon or its tooltip changed.
  virtual void redrawIcon() = 0;
};

// How the shell gets its views: the desktop program makes Qt widgets, the replayer records what they show.
struct Views {
  std::function<std::unique_ptr<SettingsWindowView>(MainWindowController&)> settingsWindow;
  std::function<std::unique_ptr<StatusItemView>(StatusItemController&)> statusItem;
};

}  // namespace dowsel
