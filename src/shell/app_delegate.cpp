#include "shell/app_delegate.h"

#include <string>

#include "core/config.h"
#include "core/log.h"

namespace dowsel {

AppDelegate::AppDelegate(const platform::Platform& platform)
    : platform_(platform), engine_(Engine::create(platform)), self_(std::make_shared<AppDelegate*>(this)) {}

std::unique_ptr<AppDelegate> AppDelegate::install(const platform::Platform& platform) {
  auto delegate = std::make_unique<AppDelegate>(platform);
  platform.application->setDelegate(delegate.get());
  platform.application->setActivationPolicy(platform::ActivationPolicy::accessory);
  return delegate;
}

AppDelegate::~AppDelegate() {
  if (permissionTimer_) permissionTimer_->invalidate();
  platform_.application->setDelegate(nullptr);
}

void AppDelegate::applicationDidFinishLaunching() {
  if (handedOverToRunningCopy()) return;

  Log::shared().write("", false);
  log("Dowsel");
  detail("log file: " + Log::path());

  // The main menu is installed here once there is a user interface.

  // No other first-run marker: a missing settings file is the first run.
  if (Config::writeTemplateIfMissing()) {
    log("first run — enabled, and set to start at login");
    if (const auto error = platform_.loginItem->registerMainApp()) {
      log("could not set start at login on first run: " + *error);
    }
  }

  // The menu-bar item, and its icon following dowselConfigChanged, are installed here once there is a
  // user interface.

  if (platform_.accessibility->isProcessTrustedWithOptions(true)) {
    engine_->start();
    return;
  }
  log("Accessibility access not granted — waiting for it.");
  // The settings window and the system's Accessibility pane open here once there is a user interface.
  waitForPermission();
}

// The settings window is shown here once there is a user interface.
bool AppDelegate::applicationShouldHandleReopen(bool) { return true; }

// Every way out (the menus' Quit, the platform's own request, handing over to a copy already running) comes
// through here: the log's queue would otherwise die with the process, holding the last lines.
void AppDelegate::applicationWillTerminate() { Log::shared().flush(); }

bool AppDelegate::handedOverToRunningCopy() {
  const platform::ProcessId ownPID = platform_.processInfo->processIdentifier();
  const std::string ownBundleID = platform_.processInfo->mainBundleIdentifier().value_or("");
  for (const auto& app : platform_.workspace->runningApplicationsWithBundleIdentifier(ownBundleID)) {
    if (!app || app->processIdentifier() == ownPID) continue;
    app->activate();
    platform_.application->terminate();
    return true;
  }
  return false;
}

void AppDelegate::waitForPermission() {
  permissionTimer_ =
      platform_.runLoop->scheduledTimer(platform::Duration::seconds(1.0), [weak = std::weak_ptr<AppDelegate*>(self_)] {
        if (const auto self = weak.lock()) (*self)->checkPermission();
      });
}

void AppDelegate::checkPermission() {
  if (!platform_.accessibility->isProcessTrusted()) return;
  permissionTimer_->invalidate();
  permissionTimer_.reset();
  log("Accessibility access granted — starting.");
  engine_->start();
  // The settings window, if open, and the menu-bar icon are refreshed here once there is a user interface.
}

}  // namespace dowsel
