#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "x11_truth.h"

namespace dowsel::testing::x11 {

// Where openbox 3.6 draws a frame's buttons, found in its installed files and checked against the windows it
// makes for them (one child window per button inside the title window):
//
//   /etc/xdg/openbox/rc.xml     <theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout>: icon, label,
//                               iconify, maximize, close; the letters after L are laid out from the right end.
//   .../Clearlooks/openbox-3/themerc   border.width: 1, padding.width: 3, padding.height: 2
//
// A frame is the client widened by _NET_FRAME_EXTENTS: top = border + title + border, so the title's height is
// top - 2 × border (18 with the default theme and font). Inside the title, which starts one border in from the
// frame's edge: the label is title - 2 × padding.height high, a button label - 2 high (12) and square, the icon
// (N) two more. From the right end, the first button's right edge is padding.width + 1 in; each next one sits
// padding.width + 1 further left; from the left end likewise. Buttons sit padding.height + 1 below the title's
// top (the icon padding.height). With the defaults the close button of a frame at (x, y), w wide, is the 12 × 12
// square at (x + w - 17, y + 4). Buttons a window may not use (iconify without _NET_WM_ACTION_MINIMIZE, ...) are
// left out and the others move up; a window without a title bar (_MOTIF_WM_HINTS) has no buttons.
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
// _NET_FRAME_EXTENTS), those extents and its _NET_WM_ALLOWED_ACTIONS: the reference the backend's computation is
// held against. nullopt when the layout or the window has no close button, or the frame no title bar.
std::optional<platform::Rect> openboxCloseButton(const platform::Rect& frame, const FrameExtents& extents,
                                                 const std::vector<std::string>& allowedActions,
                                                 const OpenboxTheme& theme);

}  // namespace dowsel::testing::x11
