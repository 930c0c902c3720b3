#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/x11/close_button.h"

namespace dowsel::platform::x11 {

// Where a button layout puts the close button: the letter C before the title's mark is at the left end, after it
// at the right, with as many buttons beyond it as letters lie between it and that end; a layout without it puts
// no close button in the title bar.
//   openbox's titleLayout ("NLIMC": L is the title), xfwm4's button_layout ("O|SHMC": | is the title).
struct ClosePlace {
  FrameStyle::Side side = FrameStyle::Side::right;
  int buttonsBeyond = 0;
  bool operator==(const ClosePlace&) const = default;
};
ClosePlace closePlaceInLayout(std::string_view layout, char titleMark);

// GSettings' button-layout of metacity, mutter, marco and muffin: button names, comma-separated, those of the
// left end before the colon ("appmenu:minimize,maximize,close"; no colon: all at the left). Names the managers do
// not know are skipped, as they skip them. A spacer, or the app menu (drawn only for an app that has one), beyond
// the close button leaves it no place we can be sure of: no place.
ClosePlace closePlaceInButtonLayout(std::string_view layout);

// kwin's letters for each end (X is close, "MS" and "HIAX" by default). As above, a spacer (_) or a button drawn
// only for some windows or desktops (H, S, N) beyond the close button leaves it no place.
ClosePlace closePlaceInKwinButtons(std::string_view left, std::string_view right);

// The layouts as the managers keep them: openbox's rc.xml (<theme><titleLayout>), xfwm4's xfconf channel
// (property button_layout). None when the text holds none.
std::optional<std::string> openboxTitleLayout(std::string_view rcXml);
std::optional<std::string> xfwm4ButtonLayout(std::string_view channelXml);
// kwinrc's [org.kde.kdecoration2] ButtonsOnLeft and ButtonsOnRight, each none where the text does not set it.
struct KwinButtons {
  std::optional<std::string> left, right;
};
KwinButtons kwinButtons(std::string_view kwinrc);

// A string of GSettings by schema and key (gsettings.h in the program, a table in tests).
using SettingReader = std::function<std::optional<std::string>(const std::string& schema, const std::string& key)>;

// Where the close button is under the manager of that name, read from its configuration: the file openbox names
// on the root (_OB_CONFIG_FILE, when started with one), else the first of `configFolders` (the XDG configuration
// folders, the user's first) that holds the manager's file; kwinrc key by key, from the first that sets it, with
// kwin's defaults after; GSettings for metacity, mutter, marco and muffin. Managers whose layout is not read, or
// whose setting cannot be read: the right end, every manager's default.
ClosePlace closePlaceFor(const std::string& windowManagerName, const std::string& openboxConfigFile,
                         const std::vector<std::string>& configFolders, const SettingReader& readSetting);

// $XDG_CONFIG_HOME (or ~/.config), then $XDG_CONFIG_DIRS (or /etc/xdg).
std::vector<std::string> configFolders();

}  // namespace dowsel::platform::x11
