/*
 * Makes a uniquely named folder on construction and deletes it with its contents on destruction.
 */
#include "platform/posix/temporary_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/files.h"

namespace dowsel::platform::posix {

namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder(std::string_view prefix) {
  std::string pattern = (fs::temp_directory_path() / prefix).string() + ".XXXXXX";
  // mkdtemp replaces the X's in place, so from here on pattern holds the real folder's name.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "cannot make a temporary folder");
  }
  path_ = fs::canonical(pattern).string();
}

TemporaryFolder::~TemporaryFolder() {
  // Collecting the error keeps remove_all from throwing out of a destructor; empty(), below, does
  // throw on failure.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string TemporaryFolder::operator/(std::string_view relative) const { return joinPath(path_, relative); }

void TemporaryFolder::empty() const {
  for (const auto& entry : fs::directory_iterator(path_)) fs::remove_all(entry.path());
}

}  // namespace dowsel::platform::posix
