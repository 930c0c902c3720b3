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
    const std::size_t folderStart = found.entries_.size();
    const fs::path applications = fs::path(folder) / "applications";
    std::error_code ec;
    fs::recursive_directory_iterator it(applications, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator() && found.entries_.size() < maxEntries; it.increment(ec)) {
      if (it.depth() > 2) it.disable_recursion_pending();
      const fs::path& path = it->path();
      if (path.extension() != ".desktop" || !it->is_regular_file(ec)) continue;
      if (it->file_size(ec) > maxEntryBytes || ec) continue;
      std::string id = fs::relative(path, applications, ec).replace_extension().string();
      std::replace(id.begin(), id.end(), '/', '-');
      if (ec || !ids.insert(id).second) continue;
      std::ifstream in(path, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      if (auto entry = parseDesktopEntry(text.str(), id)) found.entries_.push_back(std::move(*entry));
    }
    // A folder lists its files in no particular order: the same entries always match the same way.
    std::sort(found.entries_.begin() + static_cast<std::ptrdiff_t>(folderStart), found.entries_.end(),
              [](const DesktopEntry& a, const DesktopEntry& b) { return a.id < b.id; });
  }
  return found;
}

std::optional<DesktopEntry> DesktopEntries::find(const WindowIdentity& window) const {
  const auto byID = [&](std::string_view id) -> const DesktopEntry* {
    if (id.empty()) return nullptr;
    const auto found =
        std::find_if(entries_.begin(), entries_.end(), [&](const DesktopEntry& e) { return e.id == id; });
    return found == entries_.end() ? nullptr : &*found;
  };
  if (const DesktopEntry* entry = byID(window.applicationID)) return *entry;
  std::string_view desktopFile = window.desktopFile;
  if (desktopFile.ends_with(".desktop")) desktopFile.remove_suffix(std::string_view(".desktop").size());
  if (const DesktopEntry* entry = byID(desktopFile)) return *entry;

  // Most telling first: one class may be another entry's instance ("UXTerm" runs as the instance "xterm").
  const std::string_view names[] = {window.applicationClass.className, window.applicationClass.instance,
                                    window.windowClass.className, window.windowClass.instance};
  using Key = std::string_view (*)(const DesktopEntry&);
  const Key keys[] = {
      [](const DesktopEntry& e) { return std::string_view(e.startupWMClass); },
      [](const DesktopEntry& e) { return std::string_view(e.id); },
      [](const DesktopEntry& e) {
        const std::size_t dot = e.id.rfind('.');
        return dot == std::string::npos ? std::string_view() : std::string_view(e.id).substr(dot + 1);
      },
  };
  for (const Key key : keys) {
    for (const std::string_view name : names) {
      if (name.empty()) continue;
      for (const DesktopEntry& entry : entries_) {
        if (sameIgnoringCase(key(entry), name)) return entry;
      }
    }
  }
  return std::nullopt;
}

}  // namespace dowsel::platform::x11
