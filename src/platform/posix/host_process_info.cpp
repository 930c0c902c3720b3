#include "platform/posix/host_process_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <charconv>

namespace dowsel::platform::posix {

ProcessId HostProcessInfo::processIdentifier() const { return ::getpid(); }

// The identifier the program's bundle has on macOS, so that a copy finds the one already running.
std::optional<std::string> HostProcessInfo::mainBundleIdentifier() const { return "app.dowsel.Dowsel"; }

OperatingSystem HostProcessInfo::operatingSystem() const {
  utsname names{};
  if (::uname(&names) != 0) return {};
  const auto [major, minor, patch] = releaseNumbers(names.release);
  return {names.sysname, major, minor, patch, names.machine};
}

std::array<int, 3> releaseNumbers(std::string_view release) {
  std::array<int, 3> numbers{};
  const char* next = release.data();
  const char* const end = next + release.size();
  for (std::size_t part = 0; part < numbers.size(); ++part) {
    if (part > 0) {
      if (next == end || *next != '.') break;
      ++next;
    }
    // Digits only: from_chars would take a sign too.
    if (next == end || *next < '0' || *next > '9') break;
    int number = 0;
    const auto [stop, error] = std::from_chars(next, end, number);
    if (error != std::errc()) break;
    numbers[part] = number;
    next = stop;
  }
  return numbers;
}

}  // namespace dowsel::platform::posix
