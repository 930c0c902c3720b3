#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/geometry.h"
#include "platform/window_server.h"

namespace dowsel::platform {

using ModifierFlags = std::uint64_t;

namespace modifier {
inline constexpr ModifierFlags capsLock = 0x10000;
inline constexpr ModifierFlags shift = 0x20000;
inline constexpr ModifierFlags control = 0x40000;
inline constexpr ModifierFlags option = 0x80000;
inline constexpr ModifierFlags command = 0x100000;
}  // namespace modifier

inline constexpr std::uint64_t leftMouseDownMask = 1u << 1;

struct Event {
  ModifierFlags modifierFlags = 0;
  // The event's own location, bottom-left origin: not the accessibility coordinate space.
  Point locationInScreen;
  // The window that took the press: in front under the pointer when the button went down, passing over windows
  // that let presses through, whatever has become of it by the time the event is handled. It may be a window no
  // application is watched for (a panel, a tray, a menu). None when the event does not say.
  std::optional<WindowID> windowUnderMousePointerThatCanHandleThisEvent;
};

using MonitorToken = std::uint64_t;

class Events {
 public:
  virtual ~Events() = default;
  // A global monitor sees events delivered to other applications; the handler runs on the main thread.
  virtual std::optional<MonitorToken> addGlobalMonitorForEventsMatchingMask(
      std::uint64_t mask, std::function<void(const Event&)> handler) = 0;
  virtual void removeMonitor(MonitorToken token) = 0;
  // CGEventCreate with no source, then CGEventGetLocation: the pointer in accessibility coordinates.
  // None when no event could be created.
  virtual std::optional<Point> currentPointerLocation() = 0;
};

}  // namespace dowsel::platform
