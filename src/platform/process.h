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

// What the application object tells the program (NSApplicationDelegate). Called on the main thread.
class ApplicationDelegate {
 public:
  virtual void applicationDidFinishLaunching() = 0;
  // The last step before the process ends: whatever must reach the disk goes now.
  virtual void applicationWillTerminate() = 0;

 protected:
  ~ApplicationDelegate() = default;
};

// The program's own application object.
class Application {
 public:
  virtual ~Application() = default;
  // Not owned; none until set.
  virtual void setDelegate(ApplicationDelegate* delegate) = 0;
  virtual void setActivationPolicy(ActivationPolicy policy) = 0;
  // terminate: with no sender. The delegate hears applicationWillTerminate, then the process ends.
  virtual void terminate() = 0;
};

}  // namespace dowsel::platform
