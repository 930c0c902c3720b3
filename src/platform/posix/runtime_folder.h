#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dowsel::platform::posix {

// The folder where this user's copies of the program meet (a socket, a lock): one that no other user can
// enter or put anything in.
struct RuntimeFolder {
  // What copies put there: the socket where they meet, and the lock one holds while it looks for another.
  static constexpr std::string_view socketName = "dowsel.socket";
  static constexpr std::string_view lockName = "dowsel.lock";

  std::string path;
  std::optional<std::string> problem;  // why the folder cannot serve, in words; then nothing may be put there

  // xdgRuntimeDir: the session's folder, used as it is when given (an absolute path). Without it,
  // "dowsel-runtime-{uid}" in temporaryFolder, made on first use. Either must be a real folder, the user's own, closed
  // to everyone else, and short enough a path for the socket in it; the problem then names the variable to change.
  static RuntimeFolder ofUser(const std::optional<std::string>& xdgRuntimeDir, const std::string& temporaryFolder);
  // From XDG_RUNTIME_DIR and the system's temporary folder (TMPDIR, else /tmp).
  static RuntimeFolder ofProcess();
};

}  // namespace dowsel::platform::posix
