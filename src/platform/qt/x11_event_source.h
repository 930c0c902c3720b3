#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>

#include "platform/x11/desktop.h"

namespace dowsel::platform::qt {

// The X11 desktop on Qt's event loop: its one descriptor watched, and dispatched when ready. Nothing polls: with
// no X event and no process ending, nothing wakes. A desktop whose connection has broken watches nothing any more:
// connectionBroke is told once, with the connection's error code, right after the dispatch that finds it.
class X11EventSource final : public QObject {
 public:
  X11EventSource(x11::X11Desktop& desktop, std::function<void(int error)> connectionBroke);

 private:
  void dispatch();

  x11::X11Desktop& desktop_;
  std::function<void(int error)> connectionBroke_;
  QSocketNotifier notifier_;
};

// An application's own quit over the session bus: the desktop entry's "quit" action (org.freedesktop.Application
// at the bus name of the entry's id), only when that name belongs to the process being quit. True when the call
// was answered without an error.
bool quitOverSessionBus(const std::string& desktopEntryID, ProcessId pid);

}  // namespace dowsel::platform::qt
