#include "platform/x11/drawn_close_button.h"

#include <algorithm>

namespace dowsel::platform::x11 {
namespace {

// Deeper than any header bar or browser tab strip, shallower than most windows' bodies.
constexpr double stripHeight = 72;
// Some toolkits let the title bar reach a pixel or two above the window's own top.
constexpr double stripAbove = 8;
// From the window's right edge to the close button's: the title bar's padding, a rounded corner.
constexpr double endSlack = 48;

double right(const Rect& r) { return r.origin.x + r.size.width; }
double bottom(const Rect& r) { return r.origin.y + r.size.height; }

}  // namespace

Rect titleStrip(const Rect& visibleWindow) {
  return {{visibleWindow.origin.x, visibleWindow.origin.y - stripAbove},
          {visibleWindow.size.width, std::min(visibleWindow.size.height, stripHeight) + stripAbove}};
}

bool reachesStrip(const Rect& node, const Rect& strip) {
  return node.size.width > 0 && node.size.height > 0 && node.origin.x < right(strip) && right(node) > strip.origin.x &&
         node.origin.y < bottom(strip) && bottom(node) > strip.origin.y;
}

namespace {

const AccessibleNode* closeButtonNode(const std::vector<AccessibleNode>& nodes, const Rect& visibleWindow) {
  const Rect strip = titleStrip(visibleWindow);
  const AccessibleNode* best = nullptr;
  for (const AccessibleNode& node : nodes) {
    if (node.role != atspiRolePushButton) continue;
    const Rect& r = node.rect;
    const double middleY = r.origin.y + r.size.height / 2;
    const bool inStrip = r.size.width > 0 && r.size.height > 0 && r.size.height <= stripHeight &&
                         middleY >= strip.origin.y && middleY < bottom(strip) && r.origin.x >= strip.origin.x &&
                         right(r) <= right(strip) + 1;
    if (inStrip && (best == nullptr || right(r) > right(best->rect))) best = &node;
  }
  if (best == nullptr || right(visibleWindow) - right(best->rect) > endSlack) return nullptr;
  return best;
}

// The push button of the same holder nearest the close button's left, in its row.
const AccessibleNode* leftNeighbour(const std::vector<AccessibleNode>& nodes, const AccessibleNode& button) {
  const double middleY = button.rect.origin.y + button.rect.size.height / 2;
  const AccessibleNode* nearest = nullptr;
  for (const AccessibleNode& node : nodes) {
    if (&node == &button || node.role != atspiRolePushButton || node.parent == 0 || node.parent != button.parent) {
      continue;
    }
    const Rect& r = node.rect;
    const bool inRow = middleY >= r.origin.y && middleY < bottom(r);
    if (inRow && right(r) <= button.rect.origin.x && (nearest == nullptr || right(r) > right(nearest->rect))) {
      nearest = &node;
    }
  }
  return nearest;
}

Rect wholeButton(const std::vector<AccessibleNode>& nodes, const AccessibleNode& button) {
  const Rect& content = button.rect;
  if (!button.parentRect) return content;
  double padding = right(*button.parentRect) - right(content);
  if (const AccessibleNode* neighbour = leftNeighbour(nodes, button)) {
    padding = std::min(padding, (content.origin.x - right(neighbour->rect)) / 2);
  }
  padding = std::max(padding, 0.0);
  // GTK takes a press on the box's far edges too: one pixel more right and below.
  const double top = std::max(content.origin.y - padding, button.parentRect->origin.y);
  const double below = std::min(bottom(content) + padding + 1, bottom(*button.parentRect));
  return {{content.origin.x - padding, top}, {content.size.width + 2 * padding + 1, std::max(below - top, 0.0)}};
}

}  // namespace

std::optional<Rect> pickCloseButton(const std::vector<AccessibleNode>& nodes, const Rect& visibleWindow,
                                    ButtonExtents extents) {
  const AccessibleNode* button = closeButtonNode(nodes, visibleWindow);
  if (button == nullptr) return std::nullopt;
  return extents == ButtonExtents::content ? wholeButton(nodes, *button) : button->rect;
}

bool foundWindowControls(const std::vector<AccessibleNode>& nodes, const Rect& visibleWindow) {
  const AccessibleNode* button = closeButtonNode(nodes, visibleWindow);
  return button != nullptr && leftNeighbour(nodes, *button) != nullptr;
}

bool drawsOwnTitleBar(const ManagedWindow& window) { return window.gtkFrameExtents.has_value() || window.undecorated; }

Rect clientArea(const ManagedWindow& window) {
  if (window.clientRect.size.width > 0) return window.clientRect;
  // Not placed yet: the frame less its edges.
  const FrameExtents edges = window.extents.value_or(FrameExtents{});
  return {{window.frameRect.origin.x + edges.left, window.frameRect.origin.y + edges.top},
          {window.frameRect.size.width - edges.left - edges.right,
           window.frameRect.size.height - edges.top - edges.bottom}};
}

Rect placeDrawnCloseButton(const DrawnCloseButton& drawn, const ManagedWindow& window) {
  // The client itself, never the frame window, whose invisible borders some managers add around any window.
  const Rect client = clientArea(window);
  return {{client.origin.x + drawn.button.origin.x + (client.size.width - drawn.clientWidth),
           client.origin.y + drawn.button.origin.y},
          drawn.button.size};
}

Point gtk4Origin(Size client, const Rect& windowNode, const FrameExtents& shadow) {
  const double left = shadow.left;
  const double top = shadow.top;
  const double borderX = (client.width - left - shadow.right - windowNode.size.width) / 2;
  const double borderY = (client.height - top - shadow.bottom - windowNode.size.height) / 2;
  return {left + std::max(0.0, borderX), top + std::max(0.0, borderY)};
}

}  // namespace dowsel::platform::x11
