#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace dowsel::platform::posix {

// An exclusive lock on a file, held while the object lives. The system frees it when the holder ends, however it
// ends, so a crashed holder leaves no stale lock behind.
class FileLock {
 public:
  // Creates the file if missing (a link there is not followed) and waits at most `timeout` for the lock.
  FileLock(const std::string& path, std::chrono::milliseconds timeout);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Why the lock is not held, in words; nothing while it is.
  const std::optional<std::string>& problem() const { return problem_; }

 private:
  int fd_ = -1;
  std::optional<std::string> problem_;
};

}  // namespace dowsel::platform::posix
