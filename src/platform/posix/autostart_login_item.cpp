#include "platform/posix/autostart_login_item.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/files.h"
#include "platform/posix/file_io.h"

namespace dowsel::platform::posix {
namespace {

// Exec is read as a command line: a path with any of these in it is quoted.
constexpr std::string_view reservedInExec = " \t\n\"'\\><~|&;$*?#()`";

// The escapes every string value of the file goes through (undone first when read).
std::string stringValue(std::string_view text) {
  std::string value;
  for (char c : text) {
    switch (c) {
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
  // Field codes, then the string escapes.
  std::string withFieldCodes;
  for (char c : argument) {
    if (c == '%') withFieldCodes += '%';
    withFieldCodes += c;
  }
  return stringValue(withFieldCodes);
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view blanks = " \t";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::optional<std::string> inWords(int error) {
  if (error == 0) return std::nullopt;
  return std::string(std::strerror(error));
}

// The [Desktop Entry] group's Hidden key, the last one given where a hand edit left two.
bool isHidden(std::string_view entry) {
  bool inMainGroup = false;
  bool hidden = false;
  while (!entry.empty()) {
    const auto end = entry.find('\n');
    const std::string_view line = entry.substr(0, end);
    entry.remove_prefix(end == std::string_view::npos ? entry.size() : end + 1);
    if (line.starts_with('[')) {
      inMainGroup = line == "[Desktop Entry]";
      continue;
    }
    const auto equals = line.find('=');
    if (!inMainGroup || equals == std::string_view::npos) continue;
    // Blanks around "=" do not count; a comment's "#" makes the key another.
    if (trimmed(line.substr(0, equals)) == "Hidden") hidden = trimmed(line.substr(equals + 1)) == "true";
  }
  return hidden;
}

}  // namespace

AutostartLoginItem::AutostartLoginItem(std::string autostartDirectory, std::string programPath)
    : autostartDirectory_(std::move(autostartDirectory)), programPath_(std::move(programPath)) {}

// Named, described and drawn as the program's own desktop entry is (packaging/dowsel.desktop). TryExec: once the
// program is gone, a login starts nothing instead of failing.
std::string AutostartLoginItem::desktopEntry(const std::string& programPath) {
  return "[Desktop Entry]\nType=Application\nName=Dowsel\nComment=Quits an app when you close its last window\n"
         "TryExec=" +
         stringValue(programPath) + "\nExec=" + execValue(programPath) + "\nIcon=dowsel\nTerminal=false\n";
}

std::string AutostartLoginItem::entryPath() const { return joinPath(autostartDirectory_, "dowsel.desktop"); }

LoginItem::Status AutostartLoginItem::status() {
  std::string entry;
  // An entry the session cannot read does not start anything either.
  if (readWholeFile(entryPath(), entry) != 0 || isHidden(entry)) return Status::notRegistered;
  return Status::enabled;
}

std::optional<std::string> AutostartLoginItem::registerMainApp() {
  int error = makeDirectories(autostartDirectory_);
  if (error == 0) error = replaceFileContents(entryPath(), desktopEntry(programPath_));
  return inWords(error);
}

std::optional<std::string> AutostartLoginItem::unregisterMainApp() {
  const int error = ::unlink(entryPath().c_str()) == 0 ? 0 : errno;
  // No entry there, not even a folder for one: nothing starts at login.
  return inWords(error == ENOENT || error == ENOTDIR ? 0 : error);
}

}  // namespace dowsel::platform::posix
