#include "platform/x11/close_button.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

namespace dowsel::platform::x11 {
namespace {

// The engine grows every close button by this much on each side, for the soft rim of a button drawn with
// anti-aliasing; a window manager's button ends at an exact pixel, so it is answered that much smaller and the
// rectangle the engine tests is the button itself.
constexpr double hitMargin = 2;

Rect answered(const Rect& button) {
  const double dx = std::min(hitMargin, button.size.width / 2);
  const double dy = std::min(hitMargin, button.size.height / 2);
  return button.insetBy(dx, dy);
}

// The close button among the manager's own windows in the title bar: the one it names so, else the one the layout
// puts there, counted from the close button's end, when it sits near it.
std::optional<Rect> buttonWindow(const ManagedWindow& window, const FrameStyle& style, const Rect& strip) {
  const bool right = style.closeSide == FrameStyle::Side::right;
  const Point client = window.clientRect.origin;
  std::vector<Rect> buttons;
  for (const TitleWindow& title : window.titleWindows) {
    const Rect rect{{client.x + title.rect.origin.x, client.y + title.rect.origin.y}, title.rect.size};
    if (title.name == "Close") return rect;
    buttons.push_back(rect);
  }
  const auto fromEnd = [&](const Rect& r) {
    return right ? strip.origin.x + strip.size.width - (r.origin.x + r.size.width) : r.origin.x - strip.origin.x;
  };
  std::sort(buttons.begin(), buttons.end(), [&](const Rect& a, const Rect& b) { return fromEnd(a) < fromEnd(b); });
  const auto index = static_cast<std::size_t>(style.buttonsBeyondClose);
  if (index >= buttons.size()) return std::nullopt;
  // Each button beyond it, and the gaps between, at most a title bar's height.
  if (fromEnd(buttons[index]) > strip.size.height * static_cast<double>(index + 1)) return std::nullopt;
  return buttons[index];
}

// Where the manager draws it: the style's measures in the title bar.
std::optional<Rect> drawnButton(const FrameExtents& e, const FrameStyle& style, const Rect& strip) {
  const double titleTop = strip.origin.y + e.left;
  const double titleHeight = static_cast<double>(e.top) - style.bordersInTop * static_cast<double>(e.left);
  const double height = titleHeight - style.topInset - style.bottomInset;
  const double width = height + style.extraWidth;
  if (style.buttonsBeyondClose > 0 && !style.buttonGap) return std::nullopt;
  const double beyond = style.buttonsBeyondClose * (width + style.buttonGap.value_or(0));
  const bool right = style.closeSide == FrameStyle::Side::right;
  const double fromEnd = (right ? style.endInset : style.leftEndInset.value_or(style.endInset)) + beyond;
  if (titleHeight < 4 || height < 1 || strip.size.width < fromEnd + width) return std::nullopt;
  const double x = right ? strip.origin.x + strip.size.width - fromEnd - width : strip.origin.x + fromEnd;
  return Rect{{x, titleTop + style.topInset}, {width, height}};
}

}  // namespace

FrameStyle frameStyleFor(const std::string& windowManagerName, const std::string& theme) {
  struct Known {
    std::string_view name;  // as the check window names it; a name that starts so
    FrameStyle style;
  };
  // marco draws with its metacity-1 theme: Debian's MATE default, measured as the rest; its built-in frames where
  // none is installed; any other theme, unmeasured, a square as tall as the title bar (below).
  if (windowManagerName.starts_with("Metacity (Marco)")) {
    if (theme.empty()) return {.endInset = 2, .topInset = 0, .bottomInset = 3, .buttonGap = 2};
    if (theme == "Menta" || theme == "BlueMenta") {  // one frame geometry
      return {.endInset = 0, .leftEndInset = 3, .topInset = 0, .bottomInset = 2, .buttonGap = 0};
    }
    return FrameStyle{.bordersInTop = 2};
  }
  // Measured under each manager's default theme on Debian 12 by pressing every pixel at the title bar's ends, the
  // gap with a button beyond the close button (scripts/measure-close-buttons.sh --left, --layout). Managers that make
  // their buttons windows draw none: until its window is found, the button has no position rather than a guess.
  static const Known known[] = {
      {"Metacity", {.endInset = 4, .topInset = 4, .bottomInset = 5, .buttonGap = 6}},
      {"Mutter", {.endInset = 4, .topInset = 4, .bottomInset = 5, .buttonGap = 6}},
      {"KWin", {.endInset = 6, .topInset = 6, .bottomInset = 7, .buttonGap = 6}},
      {"awesome", {}},
      {"JWM", {.extraWidth = 1}},
      {"i3", {.drawsButtons = false}},
      {"Openbox", {.drawsButtons = false}},
      {"Xfwm4", {.drawsButtons = false}},
      {"Fluxbox", {.drawsButtons = false}},
      {"IceWM", {.drawsButtons = false}},
      {"Blackbox", {.drawsButtons = false}},
      {"pekwm", {.drawsButtons = false}},
  };
  for (const Known& k : known) {
    if (windowManagerName.starts_with(k.name)) return k.style;
  }
  // Any other: a square as tall as the title bar at its right end.
  return FrameStyle{.bordersInTop = 2};
}

std::optional<Rect> closeButtonRect(const ManagedWindow& window, const FrameStyle& style) {
  if (window.undecorated || style.closeSide == FrameStyle::Side::absent) return std::nullopt;
  const std::optional<FrameExtents> e = window.frameEdges();
  if (!e || e->top < 4) return std::nullopt;
  const Rect visible = window.visibleFrame();
  const Rect strip{{visible.origin.x + e->left, visible.origin.y},
                   {visible.size.width - e->left - e->right, static_cast<double>(e->top)}};
  if (strip.size.width < strip.size.height) return std::nullopt;
  if (const std::optional<Rect> own = buttonWindow(window, style, strip)) return answered(*own);
  if (!style.drawsButtons) return std::nullopt;
  if (const std::optional<Rect> drawn = drawnButton(*e, style, strip)) return answered(*drawn);
  return std::nullopt;
}

std::string metaFrameTheme(const std::optional<std::string>& themeSetting, const std::vector<std::string>& themeFolders) {
  if (!themeSetting || themeSetting->empty() || themeSetting->find('/') != std::string::npos || *themeSetting == "..") {
    return {};
  }
  for (const std::string& folder : themeFolders) {
    std::error_code error;
    if (std::filesystem::is_directory(folder + "/" + *themeSetting + "/metacity-1", error)) return *themeSetting;
  }
  return {};
}

}  // namespace dowsel::platform::x11
