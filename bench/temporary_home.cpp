/*
 * Makes a uniquely named folder under the system's temporary folder and deletes its whole tree on
 * destruction, where a failed removal is ignored, not thrown.
 */
#include "temporary_home.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace dowsel::bench {

TemporaryHome::TemporaryHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dowsel-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = std::move(pattern);
}

TemporaryHome::~TemporaryHome() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace dowsel::bench
