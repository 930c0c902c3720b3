#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dowsel::platform {

using ProcessId = std::int32_t;

// The running system, as the About tab and the diagnostics name it.
struct OperatingSystem {
  std::string name;  // "macOS"
  int majorVersion = 0;
  int minorVersion = 0;
  int patchVersion = 0;
  std::string machine;  // what uname reports: "arm64", "x86_64"

  bool operator==(const OperatingSystem&) const = default;
};

// NSProcessInfo and the main bundle.
class ProcessInfo {
 public:
  virtual ~ProcessInfo() = default;
  virtual ProcessId processIdentifier() const = 0;
  virtual std::optional<std::string> mainBundleIdentifier() const = 0;
  // operatingSystemVersion, with the system's name and uname's machine name.
  virtual OperatingSystem operatingSystem() const = 0;
};

enum class ActivationPolicy : int { regular = 0, accessory = 1, prohibited = 2 };

// What the application object tells the program (NSApplicationDelegate). Called on the main thread.
class ApplicationDelegate {
 public:
  virtual void applicationDidFinishLaunching() = 0;
  // The user opened the running program again (from the Finder); true: the program handled it.
  virtual bool applicationShouldHandleReopen(bool hasVisibleWindows) = 0;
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
  // Regular: a Dock icon and a menu bar of its own; accessory: neither.
  virtual void setActivationPolicy(ActivationPolicy policy) = 0;
  // activateIgnoringOtherApps: true: the program comes to the front.
  virtual void activateIgnoringOtherApps() = 0;
  // hide: the program's windows leave the screen until it is activated again.
  virtual void hide() = 0;
  // terminate: with no sender. The delegate hears applicationWillTerminate, then the process ends.
  virtual void terminate() = 0;
};

}  // namespace dowsel::platform
