/*
 * Runs the program from launch to exit: it stops early if another copy is running, otherwise
 * builds the menu and status item, then starts the engine as soon as Accessibility access is
 * there. Without access, a one-second timer polls until it is granted. Callbacks hold a weak
 * pointer to self_, which expires with the delegate, so a late one does nothing. The activation
 * policy follows the window: regular while it is open, accessory once it has closed.
 */
#include "shell/app_delegate.h"

#include <string>
#include <utility>

#include "core/config.h"
#include "core/log.h"
#include "shell/update_checker.h"

namespace dowsel {

// The application is handed a plain pointer, so the caller must keep the returned object for as
// long as the event loop runs; the destructor clears that pointer again.
std::unique_ptr<AppDelegate> AppDelegate::install(const platform::Platform& platform, Views views) {
  auto delegate = std::make_unique<AppDelegate>(platform, std::move(views));
  platform.application->setDelegate(delegate.get());
  platform.application->setActivationPolicy(platform::ActivationPolicy::accessory);
  return delegate;
}

AppDelegate::AppDelegate(const platform::Platform& platform, Views views)
    : platform_(platform),
      views_(std::move(views)),
      engine_(Engine::create(platform)),
      self_(std::make_shared<AppDelegate*>(this)) {}

AppDelegate::~AppDelegate() {
  if (permissionTimer_) permissionTimer_->invalidate();
  if (configObserver_) platform_.notificationCenter->removeObserver(*configObserver_);
  platform_.application->setDelegate(nullptr);
}

void AppDelegate::applicationDidFinishLaunching() {
  // Must come first: a second copy would otherwise write settings, add a second status item and
  // start a second engine before quitting.
  if (handedOverToRunningCopy()) return;

  Log::shared().write("", false);
  log("Dowsel");
  detail("log file: " + Log::path());

  mainMenu_ = buildMainMenu();

  // No other first-run marker: a missing settings file is the first run.
  if (Config::writeTemplateIfMissing()) {
    log("first run — enabled, and set to start at login");
    // A failure here is only logged, and the launch goes on without the login item.
    if (const auto error = platform_.loginItem->registerMainApp()) {
      log("could not set start at login on first run: " + *error);
    }
  }

  statusItem_ = std::make_unique<StatusItemController>(platform_, views_);
  statusItem_->onOpenWindow = [weak = std::weak_ptr<AppDelegate*>(self_)] {
    if (const auto self = weak.lock()) (*self)->showWindow(std::nullopt);
  };
  configObserver_ = platform_.notificationCenter->addObserver(
      dowselConfigChanged, [weak = std::weak_ptr<AppDelegate*>(self_), queue = platform_.mainQueue] {
        // The refresh is queued rather than run inside the notification, and the weak pointer is
        // locked only when the queued block runs, since the delegate may be gone by then.
        queue->async([weak] {
          if (const auto self = weak.lock()) (*self)->statusItem_->refreshIcon();
        });
      });

  if (platform_.accessibility->isProcessTrustedWithOptions(true)) {
    engine_->start();
    return;
  }
  log("Accessibility access not granted — waiting for it.");
  showWindow(std::nullopt);
  openAccessibilityPane();
  waitForPermission();
}

bool AppDelegate::applicationShouldHandleReopen(bool) {
  showWindow(std::nullopt);
  return true;
}

// Every way out (the menus' Quit, the platform's own request, handing over to a copy already running) comes
// through here: the log's queue would otherwise die with the process, holding the last lines.
void AppDelegate::applicationWillTerminate() { Log::shared().flush(); }

bool AppDelegate::handedOverToRunningCopy() {
  const platform::ProcessId ownPID = platform_.processInfo->processIdentifier();
  const std::string ownBundleID = platform_.processInfo->mainBundleIdentifier().value_or("");
  for (const auto& app : platform_.workspace->runningApplicationsWithBundleIdentifier(ownBundleID)) {
    // The list can include this very process, so its own identifier is skipped; without that the
    // program would quit on every launch.
    if (!app || app->processIdentifier() == ownPID) continue;
    app->activate();
    platform_.application->terminate();
    // The result tells the launch sequence to stop even if terminate() returns.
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
  // Runs on each tick and leaves the timer going until access is granted. The timer is then
  // dropped before the engine starts, so no later tick can start it again.
  if (!platform_.accessibility->isProcessTrusted()) return;
  permissionTimer_->invalidate();
  permissionTimer_.reset();
  log("Accessibility access granted — starting.");
  engine_->start();
  // The user may have closed the window while waiting, so it is refreshed only if there is one.
  if (MainWindowController* window = mainWindow()) window->refresh();
  statusItem_->refreshIcon();
}

void AppDelegate::openAccessibilityPane() {
  const std::optional<std::string> address = platform_.workspace->accessibilityPaneAddress();
  if (!address) return;
  if (const std::optional<platform::URL> url = platform::parseURL(*address)) platform_.workspace->openURL(*url);
}

void AppDelegate::showWindow(const std::optional<std::string>& tab) {
  // A window that is closing no longer counts: the next one is built fresh.
  if (!mainWindow()) {
    mainWindow_ = MainWindowController::create(platform_, views_, mainMenu_,
                                               [weak = std::weak_ptr<AppDelegate*>(self_)](const MainMenu::Item& item) {
                                                 if (const auto self = weak.lock()) (*self)->perform(item);
                                               });
    mainWindow_->addWillCloseObserver(
        [weak = std::weak_ptr<AppDelegate*>(self_), closing = std::weak_ptr<MainWindowController>(mainWindow_)] {
          if (const auto self = weak.lock()) (*self)->windowClosed(closing.lock());
        });
  }
  // The policy changes before activation, as an accessory application has no Dock icon or menu
  // bar. The contents are refreshed and the tab chosen before the window is shown.
  platform_.application->setActivationPolicy(platform::ActivationPolicy::regular);
  platform_.application->activateIgnoringOtherApps();
  mainWindow_->refresh();
  if (tab) mainWindow_->select(*tab);
  mainWindow_->show();
}

void AppDelegate::windowClosed(const std::shared_ptr<MainWindowController>& closed) {
  // A window opened again in the meantime keeps the Dock icon.
  if (!closed || closed != mainWindow_) return;
  mainWindow_.reset();
  platform_.application->setActivationPolicy(platform::ActivationPolicy::accessory);
}

void AppDelegate::showAbout() { showWindow("about"); }

void AppDelegate::showSettings() { showWindow(std::nullopt); }

void AppDelegate::checkForUpdates() { UpdateChecker::check(platform_, {}); }

// Matches the action strings set in buildMainMenu(), so a string changed there must change here
// too; an unmatched one does nothing.
void AppDelegate::perform(const MainMenu::Item& item) {
  if (item.action == "showAbout") return showAbout();
  if (item.action == "checkForUpdates") return checkForUpdates();
  if (item.action == "showSettings") return showSettings();
  if (item.action == "terminate:") return platform_.application->terminate();
  if (item.action == "hide:") return platform_.application->hide();
  // The edit actions belong to whichever text field has the keyboard; the program has none of its own.
}

}  // namespace dowsel
