#include "platform/posix/runtime_folder.h"

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/files.h"

namespace dowsel::platform::posix {
namespace {

// lstat, not stat: a link is never followed, since whoever made it chose where it leads.
std::optional<std::string> problemWith(const std::string& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return "cannot use " + folder + ": " + std::strerror(errno);
  if (S_ISLNK(info.st_mode)) return folder + " is a symbolic link, not a folder of its own";
  if (!S_ISDIR(info.st_mode)) return folder + " is not a folder";
  if (info.st_uid != ::geteuid()) return folder + " belongs to another user";
  if ((info.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return folder + " is open to other users (mode " + mode + "); it must be 0700";
  }
  return std::nullopt;
}

// A local socket's path is at most sun_path less its closing NUL: a longer one cannot be listened on at all.
std::optional<std::string> tooLongForTheSocket(const std::string& folder, const std::string& change) {
  constexpr std::size_t mostBytes = sizeof(sockaddr_un::sun_path) - 1;
  const std::size_t length = joinPath(folder, RuntimeFolder::socketName).size();
  if (length <= mostBytes) return std::nullopt;
  return folder + " is too long a path for the socket in it (" + std::to_string(length) + " bytes with \"/" +
         std::string(RuntimeFolder::socketName) + "\", at most " + std::to_string(mostBytes) + "): " + change;
}

}  // namespace

RuntimeFolder RuntimeFolder::ofUser(const std::optional<std::string>& xdgRuntimeDir,
                                    const std::string& temporaryFolder) {
  if (xdgRuntimeDir && xdgRuntimeDir->starts_with('/')) {
    if (auto problem = tooLongForTheSocket(*xdgRuntimeDir, "set XDG_RUNTIME_DIR to a shorter folder")) {
      return {*xdgRuntimeDir, std::move(problem)};
    }
    return {*xdgRuntimeDir, problemWith(*xdgRuntimeDir)};
  }
  // Not "dowsel-{uid}": earlier versions kept their socket file under that name there.
  const std::string folder = joinPath(temporaryFolder, "dowsel-runtime-" + std::to_string(::geteuid()));
  // Checked before the folder is made: one that cannot serve is not left behind.
  if (auto problem =
          tooLongForTheSocket(folder, "set TMPDIR to a shorter folder, or XDG_RUNTIME_DIR to a short private one")) {
    return {folder, std::move(problem)};
  }
  // An existing one is checked like any other: it may be a stranger's, made to catch us.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return {folder, "cannot make " + folder + ": " + std::strerror(errno)};
  }
  return {folder, problemWith(folder)};
}

RuntimeFolder RuntimeFolder::ofProcess() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  std::string temporary = std::filesystem::temp_directory_path(ec).string();
  if (ec) temporary = "/tmp";
  return ofUser(runtime != nullptr ? std::optional<std::string>(runtime) : std::nullopt, temporary);
}

}  // namespace dowsel::platform::posix
