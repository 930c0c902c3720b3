#include "platform/posix/file_io.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <limits>
#include <optional>

namespace dowsel::platform::posix {
namespace {

bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Every folder the program makes holds the user's own things (settings, the log, login items): others may not
// look in, as the base-directory rules ask of the folders they name.
int makeOneDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0) return 0;
  const int error = errno;
  if (error == EEXIST && isDirectory(path)) return 0;
  return error == EEXIST ? ENOTDIR : error;
}

// Where the last part of the path starts: the length of its folder, "/" included.
std::size_t nameStart(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// The file a write to a path replaces: the path itself, or the far end of the links it starts, which need not
// exist yet.
struct Target {
  std::string path;
  std::optional<mode_t> permissions;  // of the file there now
};

int findTarget(const std::string& path, Target& target) {
  constexpr int mostLinks = 40;  // the kernel's own limit for a path, after which it answers ELOOP
  target.path = path;
  for (int followed = 0;; ++followed) {
    struct stat info {};
    // Nothing there: a new file, or the missing target of a dangling link, made with the usual permissions.
    if (::lstat(target.path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(info.st_mode)) {
      target.permissions = info.st_mode & 07777;
      return 0;
    }
    if (followed == mostLinks) return ELOOP;
    std::array<char, PATH_MAX> text;
    const ssize_t length = ::readlink(target.path.c_str(), text.data(), text.size());
    if (length < 0) return errno;
    if (static_cast<std::size_t>(length) == text.size()) return ENAMETOOLONG;  // perhaps cut short
    const std::string_view named(text.data(), static_cast<std::size_t>(length));
    // A relative link names a place from its own folder. Joined as text, not normalised, so that ".." climbs
    // from the folder the link really is in, even when another link leads there.
    if (named.starts_with('/')) {
      target.path.assign(named);
    } else {
      target.path.replace(nameStart(target.path), std::string::npos, named);
    }
  }
}

// Makes the rename itself last through a crash. A failure here is not the write's: the new contents are in
// place for every reader already, and an error would tell the caller that the old ones still are. Some file
// systems cannot sync a folder at all.
void syncFolderOf(const std::string& path) {
  const auto end = nameStart(path);
  const std::string folder = end == 0 ? "." : path.substr(0, end);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A name no other writer in this process uses, in the target's folder. Leftovers of an earlier process with
// the same id are skipped by O_EXCL.
std::string temporaryName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  const auto folderEnd = nameStart(path);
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

int readWholeFile(const std::string& path, std::string& contents, std::size_t mostBytes, struct stat* opened) {
  contents.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat info {};
  // One byte more than the size seen, so that the read finding the end needs no second buffer; and read on
  // to the end, not just to that size, because the file may be growing.
  const bool known = ::fstat(fd, &info) == 0;
  if (known && opened != nullptr) *opened = info;
  const auto seen = known && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
  if (seen > mostBytes) {
    ::close(fd);
    return EFBIG;
  }
  // Reading one byte more than the most is how a file that grows, or has no size, shows it holds more.
  const std::size_t buffered = mostBytes == std::numeric_limits<std::size_t>::max() ? mostBytes : mostBytes + 1;
  // A regular file gives less than asked only at its end, which saves the read that would answer nothing.
  const bool shortReadIsTheEnd = known && S_ISREG(info.st_mode);
  contents.assign(seen + 1, '\0');
  std::size_t length = 0;
  for (;;) {
    if (length == contents.size()) {
      if (length > mostBytes) {
        ::close(fd);
        contents.clear();
        return EFBIG;
      }
      contents.resize(std::min(contents.size() * 2, buffered));
    }
    const std::size_t asked = contents.size() - length;
    const ssize_t got = ::read(fd, contents.data() + length, asked);
    if (got < 0 && errno == EINTR) continue;
    const int error = got < 0 ? errno : 0;
    if (got > 0) length += static_cast<std::size_t>(got);
    if (got <= 0 || (shortReadIsTheEnd && static_cast<std::size_t>(got) < asked)) {
      ::close(fd);
      contents.resize(error == 0 ? length : 0);
      return error;
    }
  }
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
  Target target;
  if (const int error = findTarget(path, target); error != 0) return error;

  constexpr unsigned attempts = 100;
  std::string temporary;
  int fd = -1;
  for (unsigned attempt = 0; attempt < attempts && fd < 0; ++attempt) {
    temporary = temporaryName(target.path);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;

  int error = 0;
  // Before the contents, so that a private file's text is never readable by others in the temporary file.
  if (target.permissions && ::fchmod(fd, *target.permissions) != 0) error = errno;
  if (error == 0) error = writeAll(fd, contents);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), target.path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return error;
  }
  syncFolderOf(target.path);
  return 0;
}

}  // namespace dowsel::platform::posix
