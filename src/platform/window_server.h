#pragma once

#include <vector>

#include "platform/geometry.h"
#include "platform/process.h"

namespace dowsel::platform {

// One window on screen as the window server knows it.
struct WindowInfo {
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
