#pragma once

namespace dowsel::platform {

// One of the program's own windows as the backend shows it (an NSWindow, a Qt widget): what a sheet is
// attached to. Each backend knows its own kind.
class Window {
 public:
  virtual ~Window() = default;
};

}  // namespace dowsel::platform
