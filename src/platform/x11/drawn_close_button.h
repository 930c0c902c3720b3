#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/geometry.h"
#include "platform/x11/properties.h"
#include "platform/x11/window_mirror.h"

namespace dowsel::platform::x11 {

// What an application says through AT-SPI about one object of a window whose title bar it draws itself.
struct AccessibleNode {
  std::uint32_t role = 0;               // AT-SPI's role number
  Rect rect;                            // in the toolkit's window coordinates
  std::size_t parent = 0;               // which object holds it, 0 when unknown: objects of one holder are siblings
  std::optional<Rect> parentRect = {};  // that holder's place
};

inline constexpr std::uint32_t atspiRolePushButton = 43;

// The band at the window's top where a drawn title bar and its buttons sit (a tab strip too, in browsers).
Rect titleStrip(const Rect& visibleWindow);
// Whether an object can hold a part of the title bar: only those are looked into.
bool reachesStrip(const Rect& node, const Rect& strip);

// What a toolkit's extents of a button cover: GTK 4 gives only its content box (the icon), not the padding and
// border around it, where a press closes the window too.
enum class ButtonExtents { whole, content };

// The close button among the push buttons found: the one at the title bar's right end, beside minimize and
// maximize. Not by name: names are translated, and apps have other "Close" buttons (tabs, bars, hidden copies
// far off screen). None when no push button sits at that end. A content box is grown to the whole button: by as
// much as lies between it and the end of the box holding it, and never into the gap's far half towards the button
// beside it (the button is centred in its padding; its margin, which AT-SPI does not show, may be taken with it).
std::optional<Rect> pickCloseButton(const std::vector<AccessibleNode>& nodes, const Rect& visibleWindow,
                                    ButtonExtents extents = ButtonExtents::whole);

// Whether the close button found is the last of a row of sibling push buttons (the window's minimize and maximize
// beside it): the window's own controls, so nothing further in the tree can be a better one.
bool foundWindowControls(const std::vector<AccessibleNode>& nodes, const Rect& visibleWindow);

// Where GTK 4's window coordinates start in its X window: past the shadow the toolkit draws (_GTK_FRAME_EXTENTS)
// and the window's own border, which is as wide on both sides. `windowNode` is the window's own object.
Point gtk4Origin(Size client, const Rect& windowNode, const FrameExtents& shadow);

// Whether the app draws the window's title bar itself (client-side decorations).
bool drawsOwnTitleBar(const ManagedWindow& window);

// A drawn close button as last read, kept relative to its window so that a move needs no new read.
struct DrawnCloseButton {
  Rect button;         // relative to the X window's origin
  double clientWidth;  // the X window's width when it was read
};
// Where it is now, on the root: with the window, and with its right edge after a resize, until it is read again.
// The window's own area on the root, as the client draws into it.
Rect clientArea(const ManagedWindow& window);
Rect placeDrawnCloseButton(const DrawnCloseButton& drawn, const ManagedWindow& window);

}  // namespace dowsel::platform::x11
