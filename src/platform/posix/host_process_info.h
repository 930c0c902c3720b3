#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process.h"

namespace dowsel::platform::posix {

// This process, and the system as uname(2) describes it.
class HostProcessInfo final : public ProcessInfo {
 public:
  ProcessId processIdentifier() const override;
  std::optional<std::string> mainBundleIdentifier() const override;
  OperatingSystem operatingSystem() const override;
};

// The major, minor and patch numbers a kernel release starts with ("6.1.0-18-amd64": 6, 1, 0); a part that
// is missing or out of range is 0, and so is every part after it.
std::array<int, 3> releaseNumbers(std::string_view release);

}  // namespace dowsel::platform::posix
