#pragma once

#include <optional>
#include <string>

namespace dowsel::platform {

// Start at login for the program itself (macOS: SMAppService.mainAppService).
class LoginItem {
 public:
  enum class Status : int { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

  virtual ~LoginItem() = default;
  virtual Status status() = 0;
  // None on success, else the failure's localized description.
  virtual std::optional<std::string> registerMainApp() = 0;
  virtual std::optional<std::string> unregisterMainApp() = 0;
};

}  // namespace dowsel::platform
