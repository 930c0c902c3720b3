// The settings window's Activity, Help and About tabs.

#include "core/log.h"
#include "shell/diagnostics.h"
#include "shell/main_window_controller.h"
#include "shell/site.h"
#include "shell/update_checker.h"

namespace dowsel {

// Rebuilds the rows from the shared activity log. The new list is complete before it replaces the
// old one. Only the first eight characters of the time are kept, so 09:15:30.250 would become
// 09:15:30.
void MainWindowController::reloadActivity() {
  std::vector<ActivityRow> rows;
  for (const Activity::Entry& entry : Activity::shared().entries()) {
    rows.push_back(
        {platform_.clock->timeOfDay(entry.at).substr(0, 8), entry.app, entry.cause, entry.outcome, entry.quit});
  }
  activityRows_ = std::move(rows);
}

// Reads the access, settings and login item states afresh at each call, so the checks show the
// moment of the last refresh and don't follow later changes by themselves.
void MainWindowController::refreshHelp() {
  const bool trusted = platform_.accessibility->isProcessTrusted();
  const bool live = Config::load().live;
  // Approval still pending counts as not starting at login.
  const bool startsAtLogin = platform_.loginItem->status() == platform::LoginItem::Status::enabled;
  // Each choice picks the flag and its wording together, so a mark can't disagree with its text.
  // The order here is the order in which windowView prints the checks.
  checks_ = {
      trusted ? Check{true, "Accessibility access granted", "Dowsel can see when a window closes."}
              : Check{false, "Accessibility access is missing",
                      "Dowsel can do nothing at all until you switch it on. Use the button below, then find Dowsel "
                      "in the list."},
      live ? Check{true, "Dowsel is switched on", "Closing an app’s last window will quit it."}
           : Check{false, "Dowsel is switched off", "Turn it on from the menu bar dot, or on the General tab."},
      startsAtLogin ? Check{true, "Starts when you log in", "It will be here after a restart."}
                    : Check{false, "Does not start when you log in",
                            "Tick “Start Dowsel when I log in” on the General tab, or it won’t come back after a "
                            "restart."},
  };
}

void MainWindowController::buildAbout() {
  // A key missing from the bundle shows as a dash; with both missing the line reads "Version —
  // (build —)".
  const auto info = [this](const char* key) { return platform_.bundles->mainBundleInfo(key).value_or("—"); };
  about_.versionLine = "Version " + info("CFBundleShortVersionString") + " (build " + info("CFBundleVersion") + ")";
  about_.systemLine = systemLine(platform_.processInfo->operatingSystem());
}

// Builds a new list at each call. The update button copies checkForUpdatesEnabled_ at that moment,
// so a list fetched earlier keeps the old state and must be fetched again after a change. A tab
// not named here gets an empty list.
std::vector<MainWindowController::Button> MainWindowController::buttons(const std::string& tab) {
  // The returned closures hold a plain this pointer and don't keep the controller alive, so
  // buttons must not be pressed after it is gone.
  const auto action = [this](void (MainWindowController::*act)()) { return [this, act] { (this->*act)(); }; };
  if (tab == "apps") return {{"Add App…", action(&MainWindowController::addApp)}};
  if (tab == "help") {
    return {{"Open Accessibility Settings", action(&MainWindowController::openAccessibility)},
            {"Show Log", action(&MainWindowController::revealLog)},
            {"Copy Diagnostics", action(&MainWindowController::copyDiagnostics)},
            {"Email " + site::supportAddress, action(&MainWindowController::emailSupport)},
            {"Help Online", action(&MainWindowController::openHelpPage)}};
  }
  if (tab == "about") {
    return {{site::host, action(&MainWindowController::openSite)},
            {"Terms", action(&MainWindowController::openTerms)},
            {"Privacy", action(&MainWindowController::openPrivacy)},
            {"Check for Updates…", action(&MainWindowController::checkForUpdates), checkForUpdatesEnabled_},
            {"Show Log", action(&MainWindowController::revealLog)},
            {"Show Settings File", action(&MainWindowController::revealConfig)},
            {"Copy Diagnostics", action(&MainWindowController::copyDiagnostics)}};
  }
  return {};
}

void MainWindowController::openExternally(const std::string& text) {
  // Text that doesn't parse as a URL is dropped silently: nothing opens and the caller isn't told.
  if (const std::optional<platform::URL> url = platform::parseURL(text)) platform_.workspace->openURL(*url);
}

void MainWindowController::openAccessibility() {
  platform_.accessibility->isProcessTrustedWithOptions(true);  // the system may show its own request
  // Without a pane address only the request above is made.
  if (const std::optional<std::string> pane = platform_.workspace->accessibilityPaneAddress()) openExternally(*pane);
}

void MainWindowController::revealLog() { platform_.workspace->selectFile(Log::path()); }

void MainWindowController::revealConfig() { platform_.workspace->selectFile(Config::path()); }

void MainWindowController::copyDiagnostics() {
  // Gathers all the facts before the clipboard is touched. Versions are passed on as optionals, so
  // a missing one reaches the report as missing, not as the dash the About tab shows.
  const DiagnosticsFacts facts{platform_.bundles->mainBundleInfo("CFBundleShortVersionString"),
                               platform_.bundles->mainBundleInfo("CFBundleVersion"),
                               platform_.processInfo->operatingSystem(),
                               platform_.accessibility->isProcessTrusted(),
                               Config::load(),
                               Activity::shared().entries()};
  // The old contents are cleared before the text is set, the order the macOS pasteboard expects of
  // a writer.
  platform_.pasteboard->clearContents();
  platform_.pasteboard->setString(diagnosticsReport(facts));
  log("diagnostics copied to the clipboard");
}

void MainWindowController::checkForUpdates() {
  // The callback holds only a weak pointer, so a pending check doesn't keep the controller alive,
  // and an answer that comes after its end is ignored. This needs the controller to be owned by a
  // shared_ptr; otherwise the lock fails and the button's state never changes.
  UpdateChecker::check(platform_, [weak = weak_from_this()](bool enabled) {
    if (const auto self = weak.lock()) {
      self->checkForUpdatesEnabled_ = enabled;
      // Called after the flag is stored, so whatever reads the buttons in response sees the new
      // state.
      self->changed();
    }
  });
}

void MainWindowController::emailSupport() {
  // The subject's space is written as %20 because a URL can't contain a bare one.
  openExternally("mailto:" + site::supportAddress + "?subject=Dowsel%20help");
}

void MainWindowController::openHelpPage() { openExternally(site::page("/help")); }

void MainWindowController::openSite() { openExternally(site::address); }

void MainWindowController::openTerms() { openExternally(site::page("/terms")); }

void MainWindowController::openPrivacy() { openExternally(site::page("/privacy")); }

}  // namespace dowsel
