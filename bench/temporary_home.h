#pragma once

#include <string>

namespace dowsel::bench {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryHome {
 public:
  TemporaryHome();
  ~TemporaryHome();
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace dowsel::bench
