#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/engine.h"
#include "platform/platform.h"
#include "shell/main_menu.h"
#include "shell/main_window_controller.h"
#include "shell/status_item_controller.h"
#include "shell/views.h"

namespace dowsel {

// The application's delegate: the launch sequence, the menu-bar item, the settings window (and with it the
// Dock icon), and the wait for Accessibility access before the engine starts. Everything runs on the main
// thread.
class AppDelegate final : public platform::ApplicationDelegate {
 public:
  // The program's entry, up to running the event loop: the delegate, made the application's delegate, and
  // the application in accessory mode. The platform then reports the end of the launch.
  static std::unique_ptr<AppDelegate> install(const platform::Platform& platform, Views views);
  // Creates the engine, which stays idle until access is granted.
  AppDelegate(const platform::Platform& platform, Views views);
  ~AppDelegate();
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  void applicationDidFinishLaunching() override;
  bool applicationShouldHandleReopen(bool hasVisibleWindows) override;
  void applicationWillTerminate() override;

  // Creates the settings window if needed, refreshes it, selects the tab when one is given and brings it
  // to the front; the program has a Dock icon while it is open.
  void showWindow(const std::optional<std::string>& tab);
  void showAbout();
  void showSettings();
  void checkForUpdates();
  void openAccessibilityPane();

  // The main menu, and what choosing one of its items does.
  const MainMenu& mainMenu() const { return mainMenu_; }
  void perform(const MainMenu::Item& item);

  const Engine& engine() const { return *engine_; }
  // Once the launch has installed it.
  StatusItemController* statusItem() const { return statusItem_.get(); }
  // The settings window while it is open.
  MainWindowController* mainWindow() const {
    return mainWindow_ && mainWindow_->isOpen() ? mainWindow_.get() : nullptr;
  }

 private:
  bool handedOverToRunningCopy();
  void waitForPermission();
  void checkPermission();
  void windowClosed(const std::shared_ptr<MainWindowController>& closed);

  platform::Platform platform_;
  Views views_;
  std::shared_ptr<Engine> engine_;
  MainMenu mainMenu_;
  std::unique_ptr<StatusItemController> statusItem_;
  std::shared_ptr<MainWindowController> mainWindow_;
  std::unique_ptr<platform::Timer> permissionTimer_;
  std::optional<platform::NotificationCenter::Token> configObserver_;
  // Handed weakly to timers and observers, so that one arriving after the delegate is gone does nothing.
  std::shared_ptr<AppDelegate*> self_;
};

}  // namespace dowsel
