#pragma once

#include <cstdint>
#include <vector>

#include "platform/geometry.h"
#include "platform/process.h"

namespace dowsel::platform {

// The window server's own number of a window (macOS: CGWindowID). It stays the window's while it lives, and
// unlike an owner and a place it tells two windows apart.
using WindowID = std::uint32_t;

// One window on screen as the window server knows it.
struct WindowInfo {
  WindowID windowID = 0;
  ProcessId ownerPID = 0;
  Rect bounds;  // in the accessibility API's global coordinates
  bool operator==(const WindowInfo&) const = default;
};

// The window server's own list of windows (macOS: CGWindowListCopyWindowInfo, on-screen windows only). It is
// not an accessibility call: no application is asked, so a hung one cannot hold it up.
class WindowServer {
 public:
  virtual ~WindowServer() = default;
  // Front to back.
  virtual std::vector<WindowInfo> onScreenWindowList() = 0;
};

}  // namespace dowsel::platform
