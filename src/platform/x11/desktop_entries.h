#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dowsel::platform::x11 {

// One application's desktop entry (a .desktop file): what the menus call it.
struct DesktopEntry {
  std::string id;  // the file's path below applications/, '/' as '-', without ".desktop": "org.gnome.TextEditor"
  std::string name;
  std::string startupWMClass;
};

// The desktop entries of the data folders, read once. An entry found first hides later ones of the same id.
class DesktopEntries {
 public:
  // dataFolders: in order of precedence ($XDG_DATA_HOME, then each of $XDG_DATA_DIRS); "applications" below each.
  static DesktopEntries scan(const std::vector<std::string>& dataFolders);
  // The data folders of this process's environment.
  static std::vector<std::string> dataFolders();

  // The entry of a GTK application id, or the one whose StartupWMClass or id is the window class.
  std::optional<DesktopEntry> find(const std::string& applicationID, const std::string& windowClass) const;

 private:
  std::vector<DesktopEntry> entries_;
};

// The [Desktop Entry] group's Name and StartupWMClass of one file's text; none when it is not an application.
std::optional<DesktopEntry> parseDesktopEntry(const std::string& text, std::string id);

}  // namespace dowsel::platform::x11
