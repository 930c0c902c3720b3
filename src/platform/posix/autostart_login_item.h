#pragma once

#include <optional>
#include <string>

#include "platform/login_item.h"

namespace dowsel::platform::posix {

// Start at login through an XDG autostart entry, "dowsel.desktop" in the autostart folder, that runs the
// program at the given absolute path.
class AutostartLoginItem final : public LoginItem {
 public:
  AutostartLoginItem(std::string autostartDirectory, std::string programPath);

  std::optional<std::string> registerMainApp() override;

  // The entry's text.
  static std::string desktopEntry(const std::string& programPath);

 private:
  std::string autostartDirectory_;
  std::string programPath_;
};

}  // namespace dowsel::platform::posix
