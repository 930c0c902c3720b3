#pragma once

#include <optional>
#include <string>

#include "platform/geometry.h"
#include "platform/x11/window_mirror.h"

namespace dowsel::platform::x11 {

// How the window manager lays out a title bar.
enum class FrameStyle {
  openbox,  // the close button last on the right, as openbox's default layout and theme draw it
  generic,  // a square button as tall as the title bar, at its right end
};

// From the name the window manager gives its check window.
FrameStyle frameStyleFor(const std::string& windowManagerName);

// Where the window manager draws the window's close button, on the root; none when the window has no title bar.
std::optional<Rect> closeButtonRect(const ManagedWindow& window, FrameStyle style);

}  // namespace dowsel::platform::x11
