#pragma once

#include <optional>
#include <string>

#include "platform/files.h"

namespace dowsel::platform::posix {

// Where the user's folders are: HOME and the XDG base folders.
struct Environment {
  std::string home;
  std::optional<std::string> xdgConfigHome;   // default: home/.config
  std::optional<std::string> xdgStateHome;    // default: home/.local/state
  std::optional<std::string> xdgCacheHome{};  // default: home/.cache

  // HOME, XDG_CONFIG_HOME, XDG_STATE_HOME, XDG_CACHE_HOME (empty values count as unset)
  static Environment fromProcess();
};

// Real files and folders, under the given environment's folders.
class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(Environment environment);

  std::string homeDirectory() const override;
  std::string applicationSupportDirectory() const override;
  std::string logsDirectory() override;
  std::string autostartDirectory() const override;

  FileRead readFile(const std::string& path, std::size_t mostBytes) const override;
  bool fileExists(const std::string& path) const override;
  bool itemExists(const std::string& path) const override;
  bool createDirectory(const std::string& path) override;
  bool writeAtomically(const std::string& path, std::string_view contents) override;
  bool createEmptyFile(const std::string& path) override;
  bool removeFile(const std::string& path) override;
  std::unique_ptr<AppendHandle> fileHandleForWriting(const std::string& path) override;

 private:
  Environment environment_;
};

}  // namespace dowsel::platform::posix
