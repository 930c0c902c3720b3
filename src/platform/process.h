#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dowsel::platform {

using ProcessId = std::int32_t;

// NSProcessInfo and the main bundle.
class ProcessInfo {
 public:
  virtual ~ProcessInfo() = default;
  virtual ProcessId processIdentifier() const = 0;
  virtual std::optional<std::string> mainBundleIdentifier() const = 0;
};

enum class ActivationPolicy : int { regular = 0, accessory = 1, prohibited = 2 };

// The program's own application object.
class Application {
 public:
  virtual ~Application() = default;
  virtual void setActivationPolicy(ActivationPolicy policy) = 0;
  virtual void terminate() = 0;  // terminate: with no sender
};

}  // namespace dowsel::platform
