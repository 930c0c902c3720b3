/*
 * Answers questions about the running program from build constants and one resource folder, and
 * has no answer for the identifier or location of other applications.
 */
#include "platform/posix/host_bundles.h"

#include <sys/stat.h>

#include <utility>

#include "platform/build_info.h"
#include "platform/files.h"

namespace dowsel::platform::posix {

HostBundles::HostBundles(std::string resourceFolder) : resourceFolder_(std::move(resourceFolder)) {}

std::optional<std::string> HostBundles::mainBundleInfo(const std::string& key) const {
  // Only these two keys are known; any other gives nullopt, not an empty string.
  if (key == "CFBundleShortVersionString") return buildinfo::version;
  if (key == "CFBundleVersion") return buildinfo::build;
  return std::nullopt;
}

std::optional<std::string> HostBundles::mainBundleResource(const std::string& name,
                                                           const std::string& extension) const {
  const std::string path = joinPath(resourceFolder_, name + "." + extension);
  struct stat info {};
  // A folder of the right name counts as missing, while a link to a regular file is accepted,
  // since stat follows it. The path returned is the link's own.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return path;
}

std::optional<std::string> HostBundles::bundleIdentifierAt(const std::string&) const { return std::nullopt; }

// What a file manager shows: the file's name.
std::string HostBundles::displayNameAt(const std::string& path) const { return lastPathComponent(path); }

std::optional<std::string> HostBundles::applicationPathFor(const std::string&) const { return std::nullopt; }

}  // namespace dowsel::platform::posix
