#include "platform/x11/event_service.h"

#include <xcb/xcb.h>

#include "platform/x11/desktop.h"

namespace dowsel::platform::x11 {

ModifierFlags modifierFlagsOf(std::uint16_t mask) {
  ModifierFlags flags = 0;
  if ((mask & XCB_MOD_MASK_SHIFT) != 0) flags |= modifier::shift;
  if ((mask & XCB_MOD_MASK_LOCK) != 0) flags |= modifier::capsLock;
  if ((mask & XCB_MOD_MASK_CONTROL) != 0) flags |= modifier::control;
  if ((mask & XCB_MOD_MASK_1) != 0) flags |= modifier::option;
  if ((mask & XCB_MOD_MASK_4) != 0) flags |= modifier::command;
  return flags;
}

std::optional<MonitorToken> X11Events::addGlobalMonitorForEventsMatchingMask(
    std::uint64_t mask, std::function<void(const Event&)> handler) {
  // Bits other than the left button's are neither refused nor remembered.
  if ((mask & leftMouseDownMask) == 0 || !handler) return std::nullopt;
  const MonitorToken token = nextToken_++;
  monitors_.emplace(token, std::move(handler));
  return token;
}

void X11Events::removeMonitor(MonitorToken token) { monitors_.erase(token); }

std::optional<Point> X11Events::currentPointerLocation() {
  // A press position, while the desktop has one, wins over where the pointer is now.
  if (const auto atPress = desktop_.pressPosition()) return atPress;
  return desktop_.pointer();
}

void X11Events::tell(const Event& event) {
  // Copied first, so a handler may add or remove monitors; one removed midway is still called this
  // time.
  std::vector<std::function<void(const Event&)>> handlers;
  for (const auto& [token, handler] : monitors_) handlers.push_back(handler);
  for (const auto& handler : handlers) handler(event);
}

std::vector<WindowInfo> X11WindowServer::onScreenWindowList() {
  std::vector<WindowInfo> list;
  const WindowMirror& mirror = desktop_.mirror();
  for (auto it = mirror.stacking().rbegin(); it != mirror.stacking().rend(); ++it) {
    const ManagedWindow* window = mirror.find(*it);
    if (window == nullptr || desktop_.hidden(*window)) continue;
    list.push_back({window->id, desktop_.ownerOf(*window), window->visibleFrame()});
  }
  return list;
}

}  // namespace dowsel::platform::x11
