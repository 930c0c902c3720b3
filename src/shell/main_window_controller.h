#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "platform/platform.h"
#include "shell/app_row.h"
#include "shell/main_menu.h"
#include "shell/views.h"

namespace dowsel {

// The settings window: its five tabs, what each shows and what each control does. Every control acts at
// once on a fresh read of the settings file; nothing is kept between two actions but what is on screen.
class MainWindowController : public std::enable_shared_from_this<MainWindowController> {
 public:
  struct Tab {
    std::string identifier;
    std::string label;
  };
  static const std::array<Tab, 5>& tabs();

  // The General tab's controls.
  struct General {
    bool liveSwitch = false;
    std::string statusLabel;
    int modeSegment = 0;  // "Its last window closes", "Its red dot is clicked"
    int escapeItem = 0;   // "Hold Shift", "Hold Option", "No shortcut"
    bool loginItemTicked = false;
    std::string loginItemTitle;
  };
  static const std::array<std::string, 2>& modeLabels();
  static const std::array<std::string, 3>& escapeItems();

  // One row of the Activity tab.
  struct ActivityRow {
    std::string time;  // "HH:mm:ss"
    std::string app;
    std::string cause;
    std::string outcome;
    bool primary = false;  // an app was quit: drawn in the primary colour, else the secondary

    bool operator==(const ActivityRow&) const = default;
  };

  // One of the Help tab's three checks.
  struct Check {
    bool holds = false;  // a green check, else a red exclamation mark
    std::string title;
    std::string detail;

    bool operator==(const Check&) const = default;
  };

  // The About tab's texts.
  struct About {
    std::string versionLine;  // "Version 1.2 (build 34)"
    std::string systemLine;   // "macOS 14.5.0 · Apple Silicon"
  };

  // A push button or link of a tab.
  struct Button {
    std::string title;
    std::function<void()> action;
    bool enabled = true;
  };

  // Builds the window and every tab, then refreshes them. The view is made with views.settingsWindow; it shows
  // the program's main menu, whose items `choose` runs.
  static std::shared_ptr<MainWindowController> create(const platform::Platform& platform, const Views& views,
                                                      MainMenu mainMenu, MainMenuChoice choose);
  ~MainWindowController();
  MainWindowController(const MainWindowController&) = delete;
  MainWindowController& operator=(const MainWindowController&) = delete;

  // The program's main menu, which the window shows while it is open, and the choice of one of its items.
  const MainMenu& mainMenu() const { return mainMenu_; }
  void chooseMainMenuItem(const MainMenu::Item& item) const;

  // Reloads every control from a fresh read of the settings.
  void refresh();
  // Does nothing for an identifier no tab has. Also what a click on a tab does.
  void select(const std::string& tab);
  const std::string& selectedTab() const { return selectedTab_; }
  // Brings the window to the front, key.
  void show();
  bool isOpen() const { return open_; }
  // The window is closing (the user closed it): the observers hear of it on the main queue.
  void windowWillClose();
  void addWillCloseObserver(std::function<void()> observer);

  const General& general() const { return general_; }
  void toggleLive(bool on);  // the switch's state after the click
  void changeQuitMode(int segment);
  void changeEscape(int item);
  void toggleLoginItem(bool ticked);  // the checkbox's state after the click

  const std::vector<AppRow>& appRows() const { return appRows_; }
  // The "Never quit" box of the row with this identifier, in this state after the click.
  void toggleExclusion(const std::string& bundleID, bool ticked);
  void addApp();

  const std::vector<ActivityRow>& activityRows() const { return activityRows_; }
  const std::vector<Check>& checks() const { return checks_; }
  const About& about() const { return about_; }
  bool checkForUpdatesEnabled() const { return checkForUpdatesEnabled_; }

  // The push buttons and links of a tab, in the order shown, always the same ones: a view may keep their
  // actions, which last as long as the controller.
  std::vector<Button> buttons(const std::string& tab);

  void openAccessibility();
  void revealLog();
  void revealConfig();
  void copyDiagnostics();
  void checkForUpdates();
  void emailSupport();
  void openHelpPage();
  void openSite();
  void openTerms();
  void openPrivacy();

 private:
  MainWindowController(const platform::Platform& platform, MainMenu mainMenu, MainMenuChoice choose);
  void changed();
  void reloadApps(const Config& config);
  void reloadActivity();
  void refreshHelp();
  void buildAbout();
  void openExternally(const std::string& text);

  platform::Platform platform_;
  MainMenu mainMenu_;
  MainMenuChoice chooseMainMenuItem_;
  std::unique_ptr<SettingsWindowView> view_;
  std::string selectedTab_;
  bool open_ = true;
  std::vector<std::function<void()>> willCloseObservers_;
  platform::NotificationCenter::Token activityObserver_ = 0;

  General general_;
  std::vector<AppRow> appRows_;
  std::vector<ActivityRow> activityRows_;
  std::vector<Check> checks_;
  About about_;
  bool checkForUpdatesEnabled_ = true;
};

}  // namespace dowsel
