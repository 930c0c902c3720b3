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

  // Enabled while a readable entry is there that its [Desktop Entry] group does not mark Hidden=true (a hand
  // edit that switches it off: the session treats it as deleted).
  Status status() override;
  std::optional<std::string> registerMainApp() override;
  // A missing entry is already unregistered.
  std::optional<std::string> unregisterMainApp() override;

  // The entry's text.
  static std::string desktopEntry(const std::string& programPath);

 private:
  std::string entryPath() const;

  std::string autostartDirectory_;
  std::string programPath_;
};

}  // namespace dowsel::platform::posix
