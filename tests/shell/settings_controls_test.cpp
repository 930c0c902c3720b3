// The menu-bar item's and the settings window's controls over the settings file: what they offer, and what
// they do when the file cannot take a change.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/log.h"
#include "platform/sim/desktop.h"
#include "shell/app_delegate.h"
#include "sim_session.h"

namespace dowsel::simtest {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

const std::string settingsUnwritable = "the settings file could not be written and was left unchanged: ";

class SettingsControlsTest : public ::testing::Test {
 protected:
  void launch() {
    desktop.runDue();
    delegate = AppDelegate::install(session.platform(), {});
    delegate->applicationDidFinishLaunching();
    desktop.runDue();
  }

  // A regular app in front, with this bundle identifier.
  void front(const std::string& bundleID, const std::string& name) {
    desktop.addApplication({.pid = 501, .bundleID = bundleID, .name = name});
    desktop.setFrontmost(501);
    desktop.runDue();
  }

  StatusItemController& menu() { return *delegate->statusItem(); }

  std::vector<std::string> menuTitles() {
    menu().menuNeedsUpdate();
    std::vector<std::string> titles;
    for (const MenuRow& row : menu().menu()) titles.push_back(row.title);
    return titles;
  }

  MainWindowController& window() {
    if (!delegate->mainWindow()) delegate->showWindow(std::nullopt);
    desktop.runDue();
    return *delegate->mainWindow();
  }

  std::vector<std::string> messages() {
    std::vector<std::string> lines = session.newLogLines();
    for (std::string& line : lines) line = line.size() > 14 ? line.substr(14) : line;
    return lines;
  }

  std::string settingsText() const {
    std::ifstream file(Config::path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  SimSession session;
  platform::sim::Desktop& desktop = session.desktop();
  std::unique_ptr<AppDelegate> delegate;
};

// "#" starts a comment in the settings file: an exclusion of such an app would be saved without it, and the app
// quit next. Both ways of protecting a running app refuse it, say so and save nothing.
TEST_F(SettingsControlsTest, AnIdentifierNoSettingsLineCanHoldIsRefusedByEveryControl) {
  launch();
  front("com.example.tom#jerry", "Tom");
  const std::string before = settingsText();
  messages();

  menu().toggleFrontmost();
  window().toggleExclusion("com.example.tom#jerry", true);

  const std::string refusal =
      "could not exclude Tom: the settings file cannot hold its bundle identifier com.example.tom#jerry";
  const std::vector<std::string> said = messages();
  EXPECT_EQ(std::count(said.begin(), said.end(), refusal), 2);
  EXPECT_THAT(said, Not(Contains(HasSubstr("will never be quit"))));
  EXPECT_EQ(settingsText(), before);
  const auto& rows = window().appRows();
  const auto tom = std::find_if(rows.begin(), rows.end(), [](const AppRow& row) { return row.name == "Tom"; });
  ASSERT_NE(tom, rows.end());
  EXPECT_FALSE(tom->ticked());
}

// A folder where the settings folder should be stands for any write that fails, a full disk among them: no
// control reports a change that was not made, and the window shows the settings as they still are.
TEST_F(SettingsControlsTest, AChangeThatCannotBeSavedIsLoggedAsSuchAndNotAsDone) {
  fs::create_directories(fs::path(Config::directory()).parent_path());
  std::ofstream(Config::directory()) << "in the way\n";
  launch();
  front("com.apple.TextEdit", "TextEdit");
  MainWindowController& settings = window();
  messages();

  menu().toggleLive();
  menu().setMode("red-dot");
  menu().toggleFrontmost();
  settings.toggleLive(false);
  settings.toggleExclusion("com.apple.TextEdit", true);

  EXPECT_EQ(messages(), std::vector<std::string>(5, settingsUnwritable + Config::path()));
  EXPECT_TRUE(settings.general().liveSwitch);
  EXPECT_EQ(settings.general().statusLabel, "Dowsel is active");
  for (const AppRow& row : settings.appRows()) EXPECT_FALSE(row.ticked()) << row.name;
}

// A settings file beyond the bound is not read: it stands for the defaults, the log says so once for each
// version of it, the menu says changes cannot be saved, and no control saves over it. One of exactly the bound
// is read.
TEST_F(SettingsControlsTest, ASettingsFileLargerThanTheBoundIsNotReadAndNothingSavesOverIt) {
  const std::string lines = "live = false\narm = com.apple.TextEdit\n";
  const auto padded = [&](std::size_t size) { return lines + "#" + std::string(size - lines.size() - 1, 'x'); };
  fs::create_directories(Config::directory());
  std::ofstream(Config::path(), std::ios::binary) << padded(Config::maximumFileBytes + 1);
  const std::string tooLarge = "the settings file is larger than 1 MB (" +
                               std::to_string(Config::maximumFileBytes + 1) +
                               " bytes) and is not read: " + Config::path();
  const std::string cannotSave = "Can’t read the settings file — changes won’t be saved";
  launch();
  front("com.apple.TextEdit", "TextEdit");
  MainWindowController& settings = window();
  EXPECT_THAT(messages(), Contains(tooLarge).Times(1));

  EXPECT_THAT(menuTitles(), Contains(cannotSave));
  EXPECT_FALSE(menu().icon().active);  // the defaults: nothing armed
  menu().toggleLive();
  menu().toggleFrontmost();
  settings.toggleLive(false);
  EXPECT_EQ(messages(), std::vector<std::string>(
                            3, "the settings file could not be read and was left unchanged: " + Config::path()));
  EXPECT_TRUE(settingsText() == padded(Config::maximumFileBytes + 1)) << "the file was saved over";  // a megabyte

  // Changed, and still too large: said once more.
  std::ofstream(Config::path(), std::ios::binary) << padded(Config::maximumFileBytes + 2);
  menuTitles();
  menuTitles();
  const std::vector<std::string> changed = messages();
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_THAT(changed[0], HasSubstr(std::to_string(Config::maximumFileBytes + 2) + " bytes) and is not read"));

  std::ofstream(Config::path(), std::ios::binary) << padded(Config::maximumFileBytes);
  EXPECT_THAT(menuTitles(), Not(Contains(cannotSave)));
  EXPECT_FALSE(Config::load().live);
  EXPECT_THAT(messages(), IsEmpty());
}

// A link that leads nowhere is something the user put there: not a first run, so no template is written
// through it and no login item registered.
TEST_F(SettingsControlsTest, ALinkAtTheSettingsPathThatLeadsNowhereIsNoFirstRun) {
  fs::create_directories(Config::directory());
  fs::create_symlink(session.desktop().homeDirectory() + "/elsewhere/config.txt", Config::path());
  launch();
  EXPECT_THAT(messages(), Not(Contains(HasSubstr("first run"))));
  EXPECT_EQ(desktop.loginItemRegistrations(), 0);
  EXPECT_TRUE(fs::is_symlink(Config::path()));
  EXPECT_FALSE(fs::exists(Config::path()));
}

// The log holds window titles; the settings say which apps the user runs.
TEST_F(SettingsControlsTest, TheSettingsFolderAndTheLogAreTheUsersAlone) {
  launch();
  menu().toggleLive();
  Log::shared().flush();
  const auto mode = [](const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
  };
  EXPECT_EQ(mode(Config::directory()), 0700u);
  EXPECT_EQ(mode(Log::path()), 0600u);
  EXPECT_EQ(mode(fs::path(Log::path()).parent_path()), 0700u);
}

// While the settings window is open Dowsel is a regular app, and in front: the menu offers nothing for it.
TEST_F(SettingsControlsTest, TheMenuOffersNoRowForDowselItselfWhileItsWindowIsOpen) {
  launch();
  front("com.apple.TextEdit", "TextEdit");
  EXPECT_THAT(menuTitles(), Contains("Never quit TextEdit"));
  window();
  EXPECT_THAT(menuTitles(), Not(Contains(HasSubstr("Never quit"))));
  EXPECT_THAT(menuTitles(), Not(Contains(HasSubstr("Stop excluding"))));
}

TEST_F(SettingsControlsTest, WithQuittingOffNothingArmedIsNotWorthARow) {
  session.writeSettings({"live = false"});
  launch();
  EXPECT_THAT(menuTitles(), Not(Contains("No apps armed — nothing will quit")));
  session.writeSettings({"live = true"});
  EXPECT_THAT(menuTitles(), Contains("No apps armed — nothing will quit"));
}

TEST_F(SettingsControlsTest, SelectingATabNoTabHasLeavesTheSelection) {
  launch();
  window().select("apps");
  window().select("appearance");
  EXPECT_EQ(window().selectedTab(), "apps");
}

}  // namespace
}  // namespace dowsel::simtest
