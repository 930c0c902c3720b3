#pragma once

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

// The layouts as the managers keep them: openbox's rc.xml (<theme><titleLayout>), xfwm4's xfconf channel
// (property button_layout). None when the text holds none.
std::optional<std::string> openboxTitleLayout(std::string_view rcXml);
std::optional<std::string> xfwm4ButtonLayout(std::string_view channelXml);

// Where the close button is under the manager of that name, read from its configuration: the file openbox names
// on the root (_OB_CONFIG_FILE, when started with one), else the first of `configFolders` (the XDG configuration
// folders, the user's first) that holds the manager's file. Managers whose layout is not read: the right end.
ClosePlace closePlaceFor(const std::string& windowManagerName, const std::string& openboxConfigFile,
                         const std::vector<std::string>& configFolders);

// $XDG_CONFIG_HOME (or ~/.config), then $XDG_CONFIG_DIRS (or /etc/xdg).
std::vector<std::string> configFolders();

}  // namespace dowsel::platform::x11
