#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "shell/update_reply.h"

namespace dowsel {

// The update check the user asks for: the latest release's description from the update server, compared by
// build number with the program's own, and one of three alerts. It never checks by itself and never installs.
class UpdateChecker {
 public:
  // The sender's enabled state, when a button asked: disabled while its check is in flight.
  using Sender = std::function<void(bool enabled)>;

  // "CFBundleShortVersionString", or "?".
  static std::string currentVersion(const platform::Platform& platform);
  // "CFBundleVersion" read as a decimal integer; 0 when it is missing or anything else.
  static std::int64_t currentBuild(const platform::Platform& platform);

  // Starts a check and returns at once; the outcome is shown later on the main thread.
  static void check(const platform::Platform& platform, Sender sender);

  static void present(const platform::Platform& platform, const Latest& latest);
  static void present(const platform::Platform& platform, const std::optional<std::string>& failure);
};

}  // namespace dowsel
