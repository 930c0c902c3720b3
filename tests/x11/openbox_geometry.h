#pragma once

#include <optional>
#include <string>

#include "platform/geometry.h"
#include "x11_truth.h"

namespace dowsel::testing::x11 {

// What decides where openbox draws a frame's buttons: the title layout of rc.xml and three numbers of the
// theme's themerc.
struct OpenboxTheme {
  std::string titleLayout = "NLIMC";  // rc.xml <theme><titleLayout>
  int borderWidth = 1;                // themerc border.width
  int paddingX = 3;                   // themerc padding.width
  int paddingY = 2;                   // themerc padding.height

  // openbox's installed defaults: the theme named in /etc/xdg/openbox/rc.xml, read from
  // /usr/share/themes/NAME/openbox-3/themerc. nullopt when openbox is not installed.
  static std::optional<OpenboxTheme> installed();
};

// The close button's rectangle on the root, given a client's frame (the client widened by its
// _NET_FRAME_EXTENTS) and those extents: the reference the backend's computation is held against. nullopt when
// the layout has no close button or the frame has no title bar.
std::optional<platform::Rect> openboxCloseButton(const platform::Rect& frame, const FrameExtents& extents,
                                                 const OpenboxTheme& theme);

}  // namespace dowsel::testing::x11
