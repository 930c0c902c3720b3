/*
 * Holds two constant tables that say how to launch each window manager and how it behaves, and
 * finds entries in them by name. Rows are filled by position in the order of WindowManager's
 * fields, so reordering those fields shifts values between them. The pointers and references
 * handed out point into the tables, so callers must not free them. Button layouts are built
 * separately, as text for a session's configuration folder.
 */
#include "window_managers.h"

#include <algorithm>

namespace dowsel::testing::x11 {
namespace {

// Compositing off everywhere: Xvfb has no GL, and a compositor only delays what the tests wait for.
const std::vector<WindowManager> light = {
    {"openbox", {"openbox", "--sm-disable"}, false, false},
    {"xfwm4", {"xfwm4", "--compositor=off", "--sm-client-disable"}, true, true},
    {"metacity", {"metacity", "--no-composite", "--sm-disable"}, false, true},
    {"marco", {"marco", "--no-composite", "--sm-disable"}, false, true},
    {"fluxbox", {"fluxbox"}, false, true},
    {"icewm", {"icewm"}, false, false},
    {"awesome", {"awesome"}, false, false, true},
    {"jwm", {"jwm"}, false, false},
};

// "{config}" must stay an argument of its own: startOtherManager replaces whole argv elements
// equal to it, not parts of one.
const std::vector<WindowManager> others = {
    // Debian's own configuration starts a set-up wizard and a bar; the keyboard's close is what the tests need.
    {"i3", {"i3", "-c", "{config}"}, false, true, false, "font pango:monospace 8\nbindsym Mod1+Shift+q kill\n"},
    {"blackbox", {"blackbox"}, false, true},
    {"pekwm", {"pekwm"}, false, true, false, {}, true},
    {"wmaker", {"wmaker", "--no-dock", "--no-clip"}, false, false, false, {}, true},
    {"kwin_x11", {"kwin_x11", "--replace"}, true, true},
    {"mutter", {"mutter", "--x11", "--sm-disable"}, true, true},
    {"muffin", {"muffin", "--x11", "--sm-disable"}, true, true},
};

}  // namespace

void PrintTo(const WindowManager& manager, std::ostream* out) { *out << manager.name; }

const std::vector<WindowManager>& lightWindowManagers() { return light; }

std::optional<std::pair<std::string, std::string>> buttonLayoutFile(std::string_view manager, std::string_view layout) {
  const struct {
    std::string_view manager, path;
  } gsettings[] = {
      {"metacity", "org/gnome/desktop/wm/preferences"},
      {"mutter", "org/gnome/desktop/wm/preferences"},
      {"marco", "org/mate/marco/general"},
      {"muffin", "org/cinnamon/desktop/wm/preferences"},
  };
  for (const auto& g : gsettings) {
    if (g.manager == manager) {
      // The path is relative to the session's XDG_CONFIG_HOME. The layout goes between the quotes
      // unescaped, so it must not contain a single quote.
      return std::pair{"glib-2.0/settings/keyfile",
                       "[" + std::string(g.path) + "]\nbutton-layout='" + std::string(layout) + "'\n"};
    }
  }
  if (manager != "kwin_x11") return std::nullopt;
  const std::size_t colon = layout.find(':');
  // "X:IA" has its colon at 1, giving "X" left and "IA" right. Without a colon everything goes
  // left; the npos check is needed because npos + 1 wraps to 0 and would repeat the whole layout
  // on the right.
  return std::pair{"kwinrc", "[org.kde.kdecoration2]\nButtonsOnLeft=" + std::string(layout.substr(0, colon)) +
                                 "\nButtonsOnRight=" +
                                 std::string(colon == std::string_view::npos ? "" : layout.substr(colon + 1)) + "\n"};
}

const WindowManager* windowManagerNamed(std::string_view name) {
  for (const auto* list : {&light, &others}) {
    const auto found = std::find_if(list->begin(), list->end(), [&](const WindowManager& m) { return m.name == name; });
    if (found != list->end()) return &*found;
  }
  return nullptr;
}

}  // namespace dowsel::testing::x11
