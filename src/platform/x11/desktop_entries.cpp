/*
 * Reads the desktop entries under the data folders and matches windows to them, which gives an
 * application its id and name. dataFolders() lists the folders in order of precedence, scan()
 * walks them and passes each acceptable file to parseDesktopEntry(), and find() searches the
 * resulting list. The order of folders matters throughout, because the first file to claim an id
 * wins.
 */
#include "platform/x11/desktop_entries.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

namespace dowsel::platform::x11 {
namespace {

namespace fs = std::filesystem;

// Bounds on what a data folder can make us read.
constexpr std::uintmax_t maxEntryBytes = 64 * 1024;
// Counts accepted entries over all folders together, not files looked at.
constexpr std::size_t maxEntries = 20000;

// The sizes are compared first so that std::equal cannot run past b. The casts are needed because
// tolower is undefined for negative char values.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::vector<std::string> split(const std::string& list) {
  std::vector<std::string> parts;
  std::stringstream in(list);
  for (std::string part; std::getline(in, part, ':');) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

}  // namespace

std::optional<DesktopEntry> parseDesktopEntry(const std::string& text, std::string id) {
  DesktopEntry entry{std::move(id), {}, {}};
  bool inGroup = false;
  bool application = false;
  bool hidden = false;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with('[')) {
      // Other groups, such as those for actions, have a Name of their own that must not replace
      // the application's.
      inGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!inGroup) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = line.substr(0, equals);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    std::string value = line.substr(equals + 1);
    while (!value.empty() && value.front() == ' ') value.erase(value.begin());
    // Keys must match exactly, so a translated "Name[de]" is passed over. A key given twice keeps
    // its last value.
    if (key == "Type") application = value == "Application";
    if (key == "Name") entry.name = value;
    if (key == "StartupWMClass") entry.startupWMClass = value;
    if (key == "Hidden") hidden = value == "true";
  }
  if (!application || hidden || entry.name.empty()) return std::nullopt;
  return entry;
}

std::vector<std::string> DesktopEntries::dataFolders() {
  std::vector<std::string> folders;
  const char* home = std::getenv("HOME");
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // Relative paths are ignored; a relative XDG_DATA_HOME falls back to the folder under HOME.
  if (dataHome != nullptr && *dataHome == '/') {
    folders.emplace_back(dataHome);
  } else if (home != nullptr && *home == '/') {
    folders.push_back(std::string(home) + "/.local/share");
  }
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  const std::vector<std::string> dirs =
      split(dataDirs != nullptr && *dataDirs != '\0' ? dataDirs : "/usr/local/share:/usr/share");
  for (const std::string& dir : dirs) {
    if (dir.starts_with('/')) folders.push_back(dir);
  }
  return folders;
}

DesktopEntries DesktopEntries::scan(const std::vector<std::string>& dataFolders) {
  DesktopEntries found;
  std::set<std::string> ids;
  for (const std::string& folder : dataFolders) {
    const fs::path applications = fs::path(folder) / "applications";
    std::error_code ec;
    fs::recursive_directory_iterator it(applications, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator() && found.entries_.size() < maxEntries; it.increment(ec)) {
      // Depth 0 is directly inside applications, so a/b/c/d.desktop, at depth 3, is still read,
      // but folders at that depth are not entered.
      if (it.depth() > 2) it.disable_recursion_pending();
      const fs::path& path = it->path();
      if (path.extension() != ".desktop" || !it->is_regular_file(ec)) continue;
      if (it->file_size(ec) > maxEntryBytes || ec) continue;
      // The id is the path with dashes: kde/viewer.desktop becomes kde-viewer. Only the last
      // extension goes, so org.example.Viewer.desktop keeps its dots.
      std::string id = fs::relative(path, applications, ec).replace_extension().string();
      std::replace(id.begin(), id.end(), '/', '-');
      // The id is claimed before parsing, so a user's entry with Hidden=true also masks the
      // system's entry of the same id.
      if (ec || !ids.insert(id).second) continue;
      std::ifstream in(path, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      if (auto entry = parseDesktopEntry(text.str(), id)) found.entries_.push_back(std::move(*entry));
    }
  }
  return found;
}

// Tries the surest match first: the exact application id, then StartupWMClass, then the id
// regardless of case, so that class "Firefox" finds "firefox".
std::optional<DesktopEntry> DesktopEntries::find(const std::string& applicationID,
                                                 const std::string& windowClass) const {
  if (!applicationID.empty()) {
    for (const DesktopEntry& entry : entries_) {
      if (entry.id == applicationID) return entry;
    }
  }
  // Entries without StartupWMClass hold an empty one, so an empty class would match the first of
  // them.
  if (windowClass.empty()) return std::nullopt;
  for (const DesktopEntry& entry : entries_) {
    if (entry.startupWMClass == windowClass) return entry;
  }
  for (const DesktopEntry& entry : entries_) {
    if (sameIgnoringCase(entry.id, windowClass)) return entry;
  }
  return std::nullopt;
}

}  // namespace dowsel::platform::x11
