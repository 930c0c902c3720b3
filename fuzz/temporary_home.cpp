#include "temporary_home.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace dowsel::fuzz {
namespace fs = std::filesystem;

TemporaryHome::TemporaryHome() {
  std::string pattern = (fs::temp_directory_path() / "dowsel-fuzz.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("dowsel fuzz: cannot make a temporary home");
    std::abort();
  }
  // The program names files by the canonical home; the replay writes it as "~" only when they match.
  path_ = fs::canonical(pattern).string();
}

TemporaryHome::~TemporaryHome() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void TemporaryHome::empty() const {
  for (const auto& entry : fs::directory_iterator(path_)) fs::remove_all(entry.path());
}

}  // namespace dowsel::fuzz
