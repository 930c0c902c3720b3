#pragma once

#include <optional>
#include <string>

namespace dowsel::platform {

// Start at login for the program itself (macOS: SMAppService.mainAppService).
class LoginItem {
 public:
  virtual ~LoginItem() = default;
  // None on success, else the failure's localized description.
  virtual std::optional<std::string> registerMainApp() = 0;
};

}  // namespace dowsel::platform
