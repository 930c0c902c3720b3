#pragma once

#include <functional>
#include <map>

#include "platform/events.h"
#include "platform/window_server.h"

namespace dowsel::platform::x11 {

class X11Desktop;

// Global left mouse-downs: XInput 2 raw presses of the logical left button, seen whichever window gets them.
class X11Events final : public Events {
 public:
  explicit X11Events(X11Desktop& desktop) : desktop_(desktop) {}
  std::optional<MonitorToken> addGlobalMonitorForEventsMatchingMask(std::uint64_t mask,
                                                                    std::function<void(const Event&)> handler) override;
  void removeMonitor(MonitorToken token) override;
  std::optional<Point> currentPointerLocation() override;

  void tell(const Event& event);

 private:
  X11Desktop& desktop_;
  std::map<MonitorToken, std::function<void(const Event&)>> monitors_;
  MonitorToken nextToken_ = 1;
};

// The managed windows on screen, front to back, from the mirror.
class X11WindowServer final : public WindowServer {
 public:
  explicit X11WindowServer(X11Desktop& desktop) : desktop_(desktop) {}
  std::vector<WindowInfo> onScreenWindowList() override;

 private:
  X11Desktop& desktop_;
};

// The platform's modifier flags of a core modifier mask: Shift, Lock, Control, Mod1 (Alt = Option), Mod4 (Super =
// Command).
ModifierFlags modifierFlagsOf(std::uint16_t mask);

}  // namespace dowsel::platform::x11
