/*
 * Checks how desktop entry files become application entries, first from text handed to
 * parseDesktopEntry, then from folders that a test writes and DesktopEntries::scan reads. Text
 * that describes no application to be shown gives no entry, and find looks up scanned entries by
 * application id or by window class.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/posix/temporary_folder.h"
#include "platform/x11/desktop_entries.h"

namespace dowsel::platform::x11 {
namespace {

namespace fs = std::filesystem;

TEST(X11DesktopEntries, AnApplicationEntryGivesItsNameAndWindowClass) {
  // The text mixes line endings and holds a comment, a localised name, spaces around "=" and a
  // second group with its own Name. None of these may disturb the result.
  const auto entry = parseDesktopEntry(
      "# comment\n[Desktop Entry]\r\nType=Application\r\nName=Text Editor\r\nName[de]=Texteditor\r\n"
      "StartupWMClass = gnome-text-editor\r\n[Desktop Action new-window]\r\nName=New Window\r\n",
      "org.gnome.TextEditor");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->id, "org.gnome.TextEditor");
  EXPECT_EQ(entry->name, "Text Editor") << "the unlocalised name, not an action's";
  EXPECT_EQ(entry->startupWMClass, "gnome-text-editor");
}

TEST(X11DesktopEntries, WhatIsNoShownApplicationIsNoEntry) {
  // These texts fail on one point each: the type, the Hidden key, the missing name and the missing
  // group.
  EXPECT_FALSE(parseDesktopEntry("[Desktop Entry]\nType=Link\nName=Site\n", "site"));
  EXPECT_FALSE(parseDesktopEntry("[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n", "gone"));
  EXPECT_FALSE(parseDesktopEntry("[Desktop Entry]\nType=Application\n", "nameless"));
  EXPECT_FALSE(parseDesktopEntry("[Other]\nType=Application\nName=Elsewhere\n", "elsewhere"));
}

TEST(X11DesktopEntries, TheFirstFolderWinsAndSubfoldersJoinTheId) {
  posix::TemporaryFolder folder("dowsel-entries");
  const fs::path home = fs::path(folder.path()) / "home/applications";
  const fs::path system = fs::path(folder.path()) / "system/applications";
  fs::create_directories(home);
  fs::create_directories(system / "kde");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // scan.
  std::ofstream(home / "org.example.Notes.desktop") << "[Desktop Entry]\nType=Application\nName=My Notes\n";
  std::ofstream(system / "org.example.Notes.desktop")
      << "[Desktop Entry]\nType=Application\nName=Notes\nStartupWMClass=Notes\n";
  std::ofstream(system / "kde/konsole.desktop") << "[Desktop Entry]\nType=Application\nName=Konsole\n";
  // The scan takes the parents of the "applications" folders, earlier ones first. The last one
  // does not exist and must be passed over without failing the scan.
  const DesktopEntries entries =
      DesktopEntries::scan({folder.path() + "/home", folder.path() + "/system", folder.path() + "/missing"});

  EXPECT_EQ(entries.find("org.example.Notes", "")->name, "My Notes") << "by application id";
  // The subfolder joins the id with a dash: kde/konsole.desktop becomes "kde-konsole".
  EXPECT_EQ(entries.find("", "kde-Konsole")->id, "kde-konsole") << "by id, ignoring case";
  EXPECT_FALSE(entries.find("", "Notes")) << "the hidden entry's StartupWMClass does not count";
  // Two empty keys match nothing, even though there are entries without a StartupWMClass.
  EXPECT_FALSE(entries.find("", ""));
}

}  // namespace
}  // namespace dowsel::platform::x11
