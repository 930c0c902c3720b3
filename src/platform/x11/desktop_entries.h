#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/x11/properties.h"

namespace dowsel::platform::x11 {

// One application's desktop entry (a .desktop file): what the menus call it.
struct DesktopEntry {
  std::string id;  // the file's path below applications/, '/' as '-', without ".desktop": "org.gnome.TextEditor"
  std::string name;
  std::string startupWMClass;
};

// What a window tells of the application it belongs to.
struct WindowIdentity {
  std::string applicationID = {};  // _GTK_APPLICATION_ID
  std::string desktopFile = {};    // _KDE_NET_WM_DESKTOP_FILE
  WmClass applicationClass = {};   // the WM_CLASS of its group or client leader; its own when it has no leader
  WmClass windowClass = {};        // its own WM_CLASS
};

// The desktop entries of the data folders, as they were when scanned. An entry found first hides later ones of the
// same id.
class DesktopEntries {
 public:
  // dataFolders: in order of precedence ($XDG_DATA_HOME, then each of $XDG_DATA_DIRS); "applications" below each.
  static DesktopEntries scan(const std::vector<std::string>& dataFolders);
  // The data folders of this process's environment.
  static std::vector<std::string> dataFolders();

  // The entry the window names (its application id, then its desktop file), else the first whose StartupWMClass,
  // then id, then the id's last reverse-DNS part ("kcalc" of "org.kde.kcalc") is a class or instance of the
  // window's, ignoring case. Classes are tried before instances, the application's before the window's own.
  std::optional<DesktopEntry> find(const WindowIdentity& window) const;

 private:
  std::vector<DesktopEntry> entries_;
};

// The [Desktop Entry] group's Name and StartupWMClass of one file's text; none when it is not an application.
std::optional<DesktopEntry> parseDesktopEntry(const std::string& text, std::string id);

}  // namespace dowsel::platform::x11
