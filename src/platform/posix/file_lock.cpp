/*
 * Takes an exclusive flock by trying without blocking, again and again until a deadline, and
 * reports failure as text instead of throwing. The lock belongs to the open descriptor, so it
 * lasts until the destructor closes that.
 */
#include "platform/posix/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace dowsel::platform::posix {
namespace {

std::string inWords(std::chrono::milliseconds duration) {
  const auto count = duration.count();
  // Whole seconds read as such, 2000 ms as "2 s"; 1500 ms stays "1500 ms" instead of losing its
  // half second.
  return count % 1000 == 0 ? std::to_string(count / 1000) + " s" : std::to_string(count) + " ms";
}

}  // namespace

FileLock::FileLock(const std::string& path, std::chrono::milliseconds timeout) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    problem_ = "cannot open " + path + ": " + std::strerror(errno);
    return;
  }
  // The holder only looks for another copy and starts listening: it lets go within moments.
  constexpr auto retry = std::chrono::milliseconds(10);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      problem_ = "cannot lock " + path + ": " + std::strerror(errno);
      return;
    }
    // Looked at only after a failed try, so a timeout of zero still makes one attempt.
    if (std::chrono::steady_clock::now() >= deadline) {
      problem_ = path + " is locked by another process, which did not let go of it within " + inWords(timeout);
      return;
    }
    std::this_thread::sleep_for(retry);
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace dowsel::platform::posix
