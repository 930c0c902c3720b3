#pragma once

#include <string>
#include <string_view>

namespace dowsel::platform::posix {

// A fresh folder of its own under the system's temporary folder, removed with everything in it: the home
// of a replayed session, a test or a benchmark.
class TemporaryFolder {
 public:
  // prefix starts the folder's name. Throws std::system_error when no folder can be made.
  explicit TemporaryFolder(std::string_view prefix = "dowsel");
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  // Canonical, so that it matches the paths the program derives from it.
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view relative) const;
  // Removes everything inside, keeping the folder.
  void empty() const;

 private:
  std::string path_;
};

}  // namespace dowsel::platform::posix
