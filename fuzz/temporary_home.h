#pragma once

#include <string>

namespace dowsel::fuzz {

// One home folder for a whole fuzzing run, made on first use and removed at exit. Runs reuse it, emptied
// in between, so each starts with no settings and no log.
class TemporaryHome {
 public:
  TemporaryHome();
  ~TemporaryHome();
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

  const std::string& path() const { return path_; }
  // Removes everything inside, keeping the folder.
  void empty() const;

 private:
  std::string path_;
};

}  // namespace dowsel::fuzz
