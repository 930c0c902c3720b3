#pragma once

#include <optional>
#include <string>

namespace dowsel::platform {

// Application bundles: the program's own (NSBundle.mainBundle) and those on disk (NSBundle, NSFileManager,
// NSWorkspace).
class Bundles {
 public:
  virtual ~Bundles() = default;

  // A text of the program's own bundle information ("CFBundleShortVersionString", "CFBundleVersion"):
  // none when the key is missing or its value is not a text.
  virtual std::optional<std::string> mainBundleInfo(const std::string& key) const = 0;
  // URLForResource:withExtension: of the program's own bundle: the resource's path, none when it has none.
  virtual std::optional<std::string> mainBundleResource(const std::string& name, const std::string& extension) const = 0;

  // The identifier of the bundle at the path; none when there is no readable bundle or it has none.
  virtual std::optional<std::string> bundleIdentifierAt(const std::string& path) const = 0;
  // displayNameAtPath: what the file manager shows for the path.
  virtual std::string displayNameAt(const std::string& path) const = 0;
  // URLForApplicationWithBundleIdentifier: the application's path, none when no application has it.
  virtual std::optional<std::string> applicationPathFor(const std::string& bundleID) const = 0;
};

}  // namespace dowsel::platform
