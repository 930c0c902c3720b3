/*
 * Answers the program's file requests with POSIX calls, under folders worked out from the
 * environment. The variables are read once into an Environment that PosixFileSystem keeps, so
 * changing them later moves nothing for an existing object. Whole-file reads, replacements and
 * folder creation go through the helpers shared in file_io, whose errno is reduced here to a bool
 * or an empty answer. Appending instead goes through a handle that owns its descriptor until
 * closed or destroyed.
 */
#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/posix/file_io.h"

namespace dowsel::platform::posix {
namespace {

// Relative XDG folders are invalid and ignored, like unset ones.
std::optional<std::string> folderVariable(const char* name) {
  const char* value = std::getenv(name);
  // An empty value fails the same test, its first character being the closing NUL.
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

std::string passwordDatabaseHome() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A missing entry is reported as success with found left null, so both are checked.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return {};
  }
  // pw_dir points into buffer: the returned string copies it before the buffer goes.
  return found->pw_dir;
}

class FileAppendHandle final : public AppendHandle {
 public:
  explicit FileAppendHandle(int fd) : fd_(fd) {}
  ~FileAppendHandle() override { close(); }

  bool write(std::string_view bytes) override { return fd_ >= 0 && writeAll(fd_, bytes) == 0; }
  bool close() override {
    if (fd_ < 0) return false;
    // fd_ becomes -1 before the close, so the destructor cannot close the same number again after
    // it has been reused for another file.
    return ::close(std::exchange(fd_, -1)) == 0;
  }

 private:
  int fd_;
};

}  // namespace

Environment Environment::fromProcess() {
  Environment environment;
  const char* home = std::getenv("HOME");
  environment.home = home != nullptr && home[0] != '\0' ? std::string(home) : passwordDatabaseHome();
  environment.xdgConfigHome = folderVariable("XDG_CONFIG_HOME");
  environment.xdgStateHome = folderVariable("XDG_STATE_HOME");
  environment.xdgCacheHome = folderVariable("XDG_CACHE_HOME");
  return environment;
}

PosixFileSystem::PosixFileSystem(Environment environment) : environment_(std::move(environment)) {}

std::string PosixFileSystem::homeDirectory() const { return environment_.home; }

std::string PosixFileSystem::applicationSupportDirectory() const {
  return environment_.xdgConfigHome.value_or(joinPath(environment_.home, ".config"));
}

std::string PosixFileSystem::logsDirectory() {
  std::string folder = environment_.xdgStateHome.value_or(joinPath(environment_.home, ".local/state"));
  // The path is returned even if the folder cannot be made; that shows only when a file in it is
  // opened.
  makeDirectories(folder);
  return folder;
}

std::string PosixFileSystem::autostartDirectory() const { return joinPath(applicationSupportDirectory(), "autostart"); }

FileRead PosixFileSystem::readFile(const std::string& path, std::size_t mostBytes) const {
  std::string contents;
  struct stat opened {};
  const int error = readWholeFile(path, contents, mostBytes, &opened);
  if (error == 0) return {std::move(contents), std::nullopt};
  // Only a file over the limit gets a stamp. Its size is the one seen on opening, so a file that
  // grew while read may show mostBytes or less.
  if (error != EFBIG) return {};
  constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;
  return {std::nullopt, FileStamp{static_cast<std::uint64_t>(opened.st_dev), static_cast<std::uint64_t>(opened.st_ino),
                                  static_cast<std::uint64_t>(opened.st_size),
                                  opened.st_ctim.tv_sec * nanosecondsPerSecond + opened.st_ctim.tv_nsec}};
}

bool PosixFileSystem::fileExists(const std::string& path) const {
  struct stat info {};
  // Follows links, so a dangling one does not exist here but does for itemExists.
  return ::stat(path.c_str(), &info) == 0;
}

bool PosixFileSystem::itemExists(const std::string& path) const {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool PosixFileSystem::createDirectory(const std::string& path) { return makeDirectories(path) == 0; }

bool PosixFileSystem::writeAtomically(const std::string& path, std::string_view contents) {
  return replaceFileContents(path, contents) == 0;
}

// Leaves an existing file as it is: the log only ever asks for a missing file, and a file created by someone
// else in between must not lose its contents. Private: the log holds window titles.
bool PosixFileSystem::createEmptyFile(const std::string& path) {
  // The mode applies only to a file made here; an existing one keeps its permissions.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  return ::close(fd) == 0;
}

bool PosixFileSystem::removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// Without O_CREAT a missing file gives null, so createEmptyFile has to come first.
std::unique_ptr<AppendHandle> PosixFileSystem::fileHandleForWriting(const std::string& path) {
  // O_APPEND: every write lands at the end even when another writer appended meanwhile.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<FileAppendHandle>(fd);
}

}  // namespace dowsel::platform::posix
