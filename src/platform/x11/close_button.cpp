#include "platform/x11/close_button.h"

namespace dowsel::platform::x11 {
namespace {

// Openbox's Clearlooks theme, Debian's default: padding.width 3, padding.height 2. A button is a square
// (label height − 2) at (padding.height + 1) below the title's top; the last one on the right ends
// (padding.width + 1) before the title's end.
constexpr double openboxPaddingX = 3;
constexpr double openboxPaddingY = 2;

}  // namespace

FrameStyle frameStyleFor(const std::string& windowManagerName) {
  return windowManagerName == "Openbox" ? FrameStyle::openbox : FrameStyle::generic;
}

std::optional<Rect> closeButtonRect(const ManagedWindow& window, FrameStyle style) {
  if (window.undecorated || !window.extents) return std::nullopt;
  const FrameExtents& e = *window.extents;
  const double border = e.left;
  const Rect& frame = window.frameRect;
  // The title bar: between the top border and the line under it.
  const double titleHeight = static_cast<double>(e.top) - 2 * border;
  const double titleWidth = frame.size.width - static_cast<double>(e.left) - static_cast<double>(e.right);
  if (titleHeight < 4 || titleWidth < titleHeight) return std::nullopt;
  const double titleX = frame.origin.x + border;
  const double titleY = frame.origin.y + border;
  if (style == FrameStyle::openbox) {
    const double side = titleHeight - 2 * openboxPaddingY - 2;
    if (side <= 0) return std::nullopt;
    return Rect{{titleX + titleWidth - (side + openboxPaddingX + 1), titleY + openboxPaddingY + 1}, {side, side}};
  }
  return Rect{{titleX + titleWidth - titleHeight, titleY}, {titleHeight, titleHeight}};
}

}  // namespace dowsel::platform::x11
