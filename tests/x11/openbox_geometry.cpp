/*
 * Works out where openbox puts a window's close button, from its configuration and theme files and
 * the window's frame. The theme is read first, with built-in defaults standing in for single
 * values that the files leave out. The button's position then follows by walking the title layout
 * from the end the button is aligned to, counting only the buttons the window is allowed to have.
 * The result is in the same coordinates as the frame passed in.
 */
#include "openbox_geometry.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace dowsel::testing::x11 {

namespace {

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Returns the text of the first such element, trimmed of surrounding whitespace. An element that
// contains other tags does not match, since the text may hold no '<'.
std::optional<std::string> element(const std::string& xml, const std::string& name) {
  std::smatch match;
  if (!std::regex_search(xml, match, std::regex("<" + name + ">\\s*([^<]*?)\\s*</" + name + ">"))) return std::nullopt;
  return match[1].str();
}

// Leaves value alone when the key is absent, so the caller's default stands. The key must begin a
// line, so border.width is not found inside a longer key ending in it.
void themeNumber(const std::string& themerc, const std::string& key, int& value) {
  std::smatch match;
  std::string escaped = std::regex_replace(key, std::regex("\\."), "\\.");
  if (std::regex_search(themerc, match, std::regex("(^|\\n)" + escaped + ":\\s*(-?\\d+)")))
    value = std::stoi(match[2].str());
}

bool has(const std::vector<std::string>& actions, const char* action) {
  return std::find(actions.begin(), actions.end(), action) != actions.end();
}

}  // namespace

std::optional<OpenboxTheme> OpenboxTheme::installed() {
  auto rc = readFile("/etc/xdg/openbox/rc.xml");
  if (!rc) return std::nullopt;
  OpenboxTheme theme;
  // The search starts at the theme section because element takes the first match, and a name
  // element elsewhere in the file could come earlier.
  auto section = rc->find("<theme>");
  std::string themeXml = section == std::string::npos ? *rc : rc->substr(section);
  theme.titleLayout = element(themeXml, "titleLayout").value_or(theme.titleLayout);
  std::string name = element(themeXml, "name").value_or("Clearlooks");
  auto themerc = readFile("/usr/share/themes/" + name + "/openbox-3/themerc");
  if (!themerc) return std::nullopt;
  themeNumber(*themerc, "border.width", theme.borderWidth);
  themeNumber(*themerc, "padding.width", theme.paddingX);
  theme.paddingY = theme.paddingX;  // openbox's default when a theme gives no padding.height
  themeNumber(*themerc, "padding.height", theme.paddingY);
  return theme;
}

std::optional<platform::Rect> openboxCloseButton(const platform::Rect& frame, const FrameExtents& extents,
                                                 const std::vector<std::string>& allowedActions,
                                                 const OpenboxTheme& theme) {
  if (theme.titleLayout.find('C') == std::string::npos || !has(allowedActions, "_NET_WM_ACTION_CLOSE"))
    return std::nullopt;
  // With a top extent of 20, border 1 and vertical padding 2, the title is 18 high and the button
  // 12. A top extent of 0 gives a negative size, hence the nullopt below.
  const int titleHeight = extents.top - 2 * theme.borderWidth;
  const int buttonSize = titleHeight - 2 * theme.paddingY - 2;
  if (buttonSize <= 0) return std::nullopt;

  // Tells whether a layout letter takes up room. The label and unknown letters count as absent,
  // and maximize needs both directions allowed.
  auto present = [&](char letter) {
    switch (letter) {
      case 'N':
      case 'C':
        return true;
      case 'I':
        return has(allowedActions, "_NET_WM_ACTION_MINIMIZE");
      case 'M':
        return has(allowedActions, "_NET_WM_ACTION_MAXIMIZE_HORZ") &&
               has(allowedActions, "_NET_WM_ACTION_MAXIMIZE_VERT");
      case 'S':
        return has(allowedActions, "_NET_WM_ACTION_SHADE");
      case 'D':
        return has(allowedActions, "_NET_WM_ACTION_CHANGE_DESKTOP");
      default:
        return false;
    }
  };
  auto width = [&](char letter) { return letter == 'N' ? buttonSize + 2 : buttonSize; };
  const int gap = theme.paddingX + 1;
  const double titleX = frame.origin.x + theme.borderWidth;
  const double titleWidth = frame.size.width - 2 * theme.borderWidth;
  const double y = frame.origin.y + theme.borderWidth + theme.paddingY + 1;

  const std::string& layout = theme.titleLayout;
  const auto label = layout.find('L');
  const auto close = layout.find('C');
  double x;
  // Buttons before the label, or in a layout without one, pack from the left: in NCLIM the
  // defaults put close at 4 + 14 + 4 = 22 inside the title.
  if (label == std::string::npos || close < label) {
    x = gap;
    for (size_t i = 0; i < close; ++i)
      if (present(layout[i])) x += width(layout[i]) + gap;
  } else {
    // x is the right edge of the next free slot, moved left past each button after close. For
    // NLIMC and a frame 302 wide, it is 300 - 4 = 296, so close starts at 284 inside the title.
    x = titleWidth - gap;
    for (size_t i = layout.size() - 1; i > close; --i)
      if (present(layout[i])) x -= width(layout[i]) + gap;
    x -= buttonSize;
  }
  return platform::Rect{{titleX + x, y}, {double(buttonSize), double(buttonSize)}};
}

}  // namespace dowsel::testing::x11
