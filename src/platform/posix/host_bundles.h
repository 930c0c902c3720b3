#pragma once

#include <optional>
#include <string>

#include "platform/bundles.h"

namespace dowsel::platform::posix {

// The program's own bundle on Linux: its information is what the build configured, its resources are the
// files of one folder. Linux keeps no application bundles, so no path holds one.
class HostBundles final : public Bundles {
 public:
  explicit HostBundles(std::string resourceFolder);

  std::optional<std::string> mainBundleInfo(const std::string& key) const override;
  std::optional<std::string> mainBundleResource(const std::string& name, const std::string& extension) const override;
  std::optional<std::string> bundleIdentifierAt(const std::string& path) const override;
  std::string displayNameAt(const std::string& path) const override;
  std::optional<std::string> applicationPathFor(const std::string& bundleID) const override;

 private:
  std::string resourceFolder_;
};

}  // namespace dowsel::platform::posix
