#include "platform/posix/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace dowsel::platform::posix {
namespace {

bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int makeOneDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  const int error = errno;
  if (error == EEXIST && isDirectory(path)) return 0;
  return error == EEXIST ? ENOTDIR : error;
}

// A name no other writer in this process uses, in the target's folder. Leftovers of an earlier process with
// the same id are skipped by O_EXCL.
std::string temporaryName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  const auto slash = path.rfind('/');
  const auto folderEnd = slash == std::string::npos ? 0 : slash + 1;
  std::string name = path.substr(0, folderEnd);
  name += '.';
  name.append(path, folderEnd);
  name += ".tmp.";
  name += std::to_string(::getpid());
  name += '.';
  name += std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
  return name;
}

}  // namespace

int makeDirectories(const std::string& path) {
  if (path.empty()) return ENOENT;
  if (isDirectory(path)) return 0;
  for (auto slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    if (path[slash - 1] == '/') continue;  // "a//b"
    if (const int error = makeOneDirectory(path.substr(0, slash)); error != 0) return error;
  }
  return path.back() == '/' ? 0 : makeOneDirectory(path);
}

int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int replaceFileContents(const std::string& path, std::string_view contents) {
  constexpr unsigned attempts = 100;
  std::string temporary;
  int fd = -1;
  for (unsigned attempt = 0; attempt < attempts && fd < 0; ++attempt) {
    temporary = temporaryName(path);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;

  int error = writeAll(fd, contents);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  return error;
}

}  // namespace dowsel::platform::posix
