#include "platform/posix/autostart_login_item.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "platform/files.h"
#include "platform/posix/file_io.h"

namespace dowsel::platform::posix {
namespace {

// Exec is read as a command line: a path with any of these in it is quoted.
constexpr std::string_view reservedInExec = " \t\n\"'\\><~|&;$*?#()`";

std::string execValue(const std::string& programPath) {
  std::string argument;
  if (programPath.find_first_of(reservedInExec) == std::string::npos) {
    argument = programPath;
  } else {
    argument = '"';
    for (char c : programPath) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') argument += '\\';
      argument += c;
    }
    argument += '"';
  }
  // Field codes, then the escapes every string value of the file goes through (undone first when read).
  std::string value;
  for (char c : argument) {
    switch (c) {
      case '%':
        value += "%%";
        break;
      case '\\':
        value += "\\\\";
        break;
      case '\n':
        value += "\\n";
        break;
      case '\t':
        value += "\\t";
        break;
      case '\r':
        value += "\\r";
        break;
      default:
        value += c;
    }
  }
  return value;
}

}  // namespace

AutostartLoginItem::AutostartLoginItem(std::string autostartDirectory, std::string programPath)
    : autostartDirectory_(std::move(autostartDirectory)), programPath_(std::move(programPath)) {}

std::string AutostartLoginItem::desktopEntry(const std::string& programPath) {
  return "[Desktop Entry]\nType=Application\nName=Dowsel\nExec=" + execValue(programPath) + "\n";
}

std::optional<std::string> AutostartLoginItem::registerMainApp() {
  int error = makeDirectories(autostartDirectory_);
  if (error == 0) {
    error = replaceFileContents(joinPath(autostartDirectory_, "dowsel.desktop"), desktopEntry(programPath_));
  }
  if (error == 0) return std::nullopt;
  return std::string(std::strerror(error));
}

}  // namespace dowsel::platform::posix
