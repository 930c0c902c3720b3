/*
 * Checks the path from the text of a desktop entry to the entry a window belongs to.
 * parseDesktopEntry turns one file's text and an id into an entry or nothing; DesktopEntries::scan
 * collects entries from the applications folder under each data folder it is given; find then
 * looks a window's identity up among them. The first two tests feed the parser strings, while the
 * later ones write real files to a temporary folder, which must be complete before scan runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/posix/temporary_folder.h"
#include "platform/x11/desktop_entries.h"

namespace dowsel::platform::x11 {
namespace {

namespace fs = std::filesystem;

// The text mixes bare and carriage-return line ends and puts spaces around one equals sign, none
// of which may reach the values. Name occurs three times: plain, with a language, and in an
// action's group after the main one. Only the plain one in the main group counts, so a later
// Name=New Window must not overwrite Text Editor.
TEST(X11DesktopEntries, AnApplicationEntryGivesItsNameAndWindowClass) {
  const auto entry = parseDesktopEntry(
      "# comment\n[Desktop Entry]\r\nType=Application\r\nName=Text Editor\r\nName[de]=Texteditor\r\n"
      "StartupWMClass = gnome-text-editor\r\n[Desktop Action new-window]\r\nName=New Window\r\n",
      "org.gnome.TextEditor");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->id, "org.gnome.TextEditor");
  EXPECT_EQ(entry->name, "Text Editor") << "the unlocalised name, not an action's";
  EXPECT_EQ(entry->startupWMClass, "gnome-text-editor");
}

// Each text fails for one reason: the wrong Type, Hidden set to true, no Name, or the right keys
// under another group's heading.
TEST(X11DesktopEntries, WhatIsNoShownApplicationIsNoEntry) {
  EXPECT_FALSE(parseDesktopEntry("[Desktop Entry]\nType=Link\nName=Site\n", "site"));
  EXPECT_FALSE(parseDesktopEntry("[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n", "gone"));
  EXPECT_FALSE(parseDesktopEntry("[Desktop Entry]\nType=Application\n", "nameless"));
  EXPECT_FALSE(parseDesktopEntry("[Other]\nType=Application\nName=Elsewhere\n", "elsewhere"));
}

// The order of the folders given to scan is their precedence, and a folder that does not exist
// adds nothing and stops nothing.
TEST(X11DesktopEntries, TheFirstFolderWinsAndSubfoldersJoinTheId) {
  posix::TemporaryFolder folder("dowsel-entries");
  const fs::path home = fs::path(folder.path()) / "home/applications";
  const fs::path system = fs::path(folder.path()) / "system/applications";
  fs::create_directories(home);
  fs::create_directories(system / "kde");
  // The stream is a temporary, closed at the end of its statement, so the text is on disk before
  // scan reads it.
  std::ofstream(home / "org.example.Notes.desktop") << "[Desktop Entry]\nType=Application\nName=My Notes\n";
  // Same file name as in home, hence the same id. Its StartupWMClass, which the home copy lacks,
  // would show if the two were merged instead of one hiding the other.
  std::ofstream(system / "org.example.Notes.desktop")
      << "[Desktop Entry]\nType=Application\nName=Notes\nStartupWMClass=notes-app\n";
  // The path below applications becomes the id with a hyphen for the slash: kde/konsole.desktop
  // gives kde-konsole.
  std::ofstream(system / "kde/konsole.desktop") << "[Desktop Entry]\nType=Application\nName=Konsole\n";
  const DesktopEntries entries =
      DesktopEntries::scan({folder.path() + "/home", folder.path() + "/system", folder.path() + "/missing"});

  EXPECT_EQ(entries.find({.applicationID = "org.example.Notes"})->name, "My Notes") << "by application id";
  EXPECT_EQ(entries.find({.windowClass = {"", "kde-Konsole"}})->id, "kde-konsole") << "by id, ignoring case";
  EXPECT_FALSE(entries.find({.windowClass = {"", "notes-app"}})) << "the hidden entry's StartupWMClass does not count";
  EXPECT_FALSE(entries.find({}));
}

// Entries as Debian's packages install them.
const std::pair<const char*, const char*> debianEntries[] = {
    {"org.keepassxc.KeePassXC", "Name=KeePassXC\nStartupWMClass=keepassxc\n"},
    {"org.qbittorrent.qBittorrent", "Name=qBittorrent\nStartupWMClass=qbittorrent\n"},
    {"org.kde.kcalc", "Name=KCalc\n"},
    {"org.kde.konsole", "Name=Konsole\n"},
    {"org.gnome.TextEditor", "Name=Text Editor\n"},
    {"debian-xterm", "Name=XTerm\nStartupWMClass=XTerm\n"},
    {"debian-uxterm", "Name=UXTerm\nStartupWMClass=UXTerm\n"},
    {"libreoffice-startcenter", "Name=LibreOffice Start Center\nStartupWMClass=libreoffice-startcenter\n"},
    {"libreoffice-writer", "Name=LibreOffice Writer\nStartupWMClass=libreoffice-writer\n"},
    {"libreoffice-calc", "Name=LibreOffice Calc\nStartupWMClass=libreoffice-calc\n"},
    {"libreoffice-xsltfilter", "Name=LibreOffice XSLT based filters\nNoDisplay=true\n"},
    {"wish", "Name=Wish\n"},
    {"demo", "Name=Tk Demo\n"},
};

struct MatchCase {
  const char* what;
  WindowIdentity window;
  const char* expectedID;  // none: no entry
};

// All cases share one scanned set of entries, so each also shows that the other entries do not get
// in the way.
TEST(X11DesktopEntries, AWindowFindsTheEntryUsersKnowItBy) {
  posix::TemporaryFolder folder("dowsel-entries");
  const fs::path applications = fs::path(folder.path()) / "applications";
  fs::create_directories(applications);
  // The table holds only the keys that differ; the group heading and Type are written here for
  // every entry.
  for (const auto& [id, keys] : debianEntries) {
    std::ofstream(applications / (std::string(id) + ".desktop")) << "[Desktop Entry]\nType=Application\n" << keys;
  }
  const DesktopEntries entries = DesktopEntries::scan({folder.path()});

  // The demo entry has no StartupWMClass, so this class can only meet it through its id.
  const WmClass tkLeader{"demo", "Demo"};
  // No entry carries this name, so a LibreOffice window is found only once its own class names a
  // module.
  const WmClass soffice{"soffice", "Soffice"};
  // In the xterm case the instance differs from debian-xterm's StartupWMClass only in case, so
  // trying it before the class UXTerm could pick the wrong terminal. Entries without
  // StartupWMClass, such as org.kde.kcalc, are why an empty class needs its own case.
  const MatchCase cases[] = {
      {"a GTK application id",
       {.applicationID = "org.gnome.TextEditor", .windowClass = {"gnome-text-editor", "x"}},
       "org.gnome.TextEditor"},
      {"a KDE desktop file",
       {.desktopFile = "org.kde.konsole", .windowClass = {"konsole", "konsole"}},
       "org.kde.konsole"},
      {"a KDE desktop file named with its suffix", {.desktopFile = "org.kde.konsole.desktop"}, "org.kde.konsole"},
      {"an application id that names no entry falls back to the class",
       {.applicationID = "org.example.Gone", .windowClass = {"xterm", "XTerm"}},
       "debian-xterm"},
      {"StartupWMClass differing in case from the class",
       {.windowClass = {"keepassxc", "KeePassXC"}},
       "org.keepassxc.KeePassXC"},
      {"StartupWMClass naming the instance",
       {.windowClass = {"qbittorrent", "qBittorrent"}},
       "org.qbittorrent.qBittorrent"},
      {"the class before the instance: UXTerm runs as the instance xterm",
       {.windowClass = {"xterm", "UXTerm"}},
       "debian-uxterm"},
      {"the id's last reverse-DNS part", {.windowClass = {"kcalc", "kcalc"}}, "org.kde.kcalc"},
      {"the id's last part ignoring case", {.windowClass = {"", "KCalc"}}, "org.kde.kcalc"},
      {"the id itself", {.windowClass = {"wish", "Wish"}}, "wish"},
      {"a part of an id that is not its last names nothing", {.windowClass = {"kde", "kde"}}, nullptr},
      {"the application's class before a window's own",
       {.applicationClass = tkLeader, .windowClass = {"toplevel", "Toplevel"}},
       "demo"},
      {"a LibreOffice document window under the toolkit's leader",
       {.applicationClass = soffice, .windowClass = {"libreoffice", "libreoffice-writer"}},
       "libreoffice-writer"},
      {"LibreOffice's spreadsheet",
       {.applicationClass = soffice, .windowClass = {"libreoffice", "libreoffice-calc"}},
       "libreoffice-calc"},
      {"LibreOffice before it names its module", {.applicationClass = soffice, .windowClass = soffice}, nullptr},
      {"a class no entry knows", {.windowClass = {"notes", "Notes"}}, nullptr},
      {"an empty class matches no entry without StartupWMClass", {.windowClass = {"", ""}}, nullptr},
  };
  for (const MatchCase& c : cases) {
    const auto entry = entries.find(c.window);
    if (c.expectedID == nullptr) {
      // The message is evaluated only when the check fails, that is, when there is an entry whose
      // id can be read.
      EXPECT_FALSE(entry) << c.what << ": " << entry->id;
    } else {
      // ASSERT leaves the test here, so the next line never reads an entry that was not found; the
      // remaining cases are then skipped.
      ASSERT_TRUE(entry) << c.what;
      EXPECT_EQ(entry->id, c.expectedID) << c.what;
    }
  }
}

}  // namespace
}  // namespace dowsel::platform::x11
