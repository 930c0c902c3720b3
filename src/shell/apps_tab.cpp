// The settings window's Apps tab: which applications are never quit.

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/log.h"
#include "shell/main_window_controller.h"
#include "shell/settings_change.h"

namespace dowsel {
namespace {

// Display names as the file manager shows them, without any ".app".
std::string withoutAppExtension(std::string name) {
  for (auto at = name.find(".app"); at != std::string::npos; at = name.find(".app", at)) name.erase(at, 4);
  return name;
}

}  // namespace

// Builds the rows in two passes that share the listed set: running applications first, then
// excluded ones not yet listed. An excluded application that is running thus gets one row, marked
// as running. The old rows are replaced only once the new ones are sorted.
void MainWindowController::reloadApps(const Config& config) {
  const std::optional<std::string> ownBundleID = platform_.processInfo->mainBundleIdentifier();
  std::vector<AppRow> rows;
  std::set<std::string> listed;
  for (const platform::RunningApplicationRef& app : platform_.workspace->runningApplications()) {
    if (!app || app->activationPolicy() != platform::ActivationPolicy::regular) continue;
    const std::optional<std::string> bundleID = app->bundleIdentifier();
    // The insert comes last in the test, so an identifier is recorded only when its row is really
    // added. Two processes with the same identifier give one row, that of the first.
    if (!bundleID || bundleID == ownBundleID || !listed.insert(*bundleID).second) continue;
    rows.push_back({app->localizedName().value_or(*bundleID), *bundleID, true, config.excluded.contains(*bundleID),
                    neverQuitBundleIDs().contains(*bundleID)});
  }
  for (const std::string& bundleID : config.excluded) {  // a set: sorted by character codes
    if (!listed.insert(bundleID).second) continue;
    // An application that can no longer be found still gets a row, named by its identifier, so the
    // user can untick it.
    const std::optional<std::string> path = platform_.bundles->applicationPathFor(bundleID);
    const std::string name = path ? withoutAppExtension(platform_.bundles->displayNameAt(*path)) : bundleID;
    rows.push_back({name, bundleID, false, true, neverQuitBundleIDs().contains(bundleID)});
  }
  sortAppRows(rows);
  appRows_ = std::move(rows);
}

// Saves first and touches the row only on success, so appRows_ keeps matching the settings. The
// row may be missing, in which case the identifier stands in for the name.
void MainWindowController::toggleExclusion(const std::string& bundleID, bool ticked) {
  if (bundleID.empty()) return;
  const auto row = std::find_if(appRows_.begin(), appRows_.end(),
                                [&bundleID](const AppRow& candidate) { return candidate.bundleID == bundleID; });
  // Only ticking can be refused; removing an exclusion skips this check.
  if (ticked && !canExclude(bundleID, row != appRows_.end() ? row->name : bundleID)) {
    changed();  // the box goes back
    return;
  }
  const bool saved = changeSettings([&](Config& config) {
    if (ticked) {
      config.excluded.insert(bundleID);
    } else {
      config.excluded.erase(bundleID);
    }
  });
  if (saved && row != appRows_.end()) row->excluded = ticked;
  // Runs after a failed save too: the row still has its old value, so the box returns to it. The
  // notification is posted only for a change that was saved.
  changed();
  if (saved) platform_.notificationCenter->post(dowselConfigChanged);
}

void MainWindowController::addApp() {
  log("Add App… clicked");
  const platform::OpenPanelRequest request{
      .title = "Choose an app Dowsel should never quit",
      .prompt = "Never Quit",
      .message = "Pick one or more apps that should keep running when you close their last window.",
      .allowedContentTypes = {"com.apple.application", "com.apple.application-bundle"},
      .allowsMultipleSelection = true,
      .canChooseFiles = true,
      .canChooseDirectories = false,
      .treatsFilePackagesAsDirectories = false,
      .directory = "/Applications",
  };
  platform_.application->activateIgnoringOtherApps();
  // The panel answers later, when the controller may be gone, hence the weak pointer. No value in
  // chosen means there is nothing to add.
  const auto protect = [weak = weak_from_this()](std::optional<std::vector<std::string>> chosen) {
    const auto self = weak.lock();
    if (!self || !chosen) return;
    std::vector<std::string> bundleIDs;
    std::string names;
    for (const std::string& path : *chosen) {
      const std::optional<std::string> bundleID = self->platform_.bundles->bundleIdentifierAt(path);
      // An identifier a settings line cannot hold would be left out of the file without a word.
      if (!bundleID || !Config::canHoldIdentifier(*bundleID)) {
        log("could not read a bundle identifier from " + platform::lastPathComponent(path));
        // One unusable choice does not spoil the rest: of three applications with one unreadable,
        // the other two are still added.
        continue;
      }
      bundleIDs.push_back(*bundleID);
      if (!names.empty()) names += ", ";
      names += withoutAppExtension(self->platform_.bundles->displayNameAt(path));
    }
    if (bundleIDs.empty()) return;
    // All the identifiers go in with a single settings change, and those already excluded are left
    // as they are, since the target is a set. If saving fails, there is no log line, refresh or
    // notification.
    if (!changeSettings([&](Config& config) { config.excluded.insert(bundleIDs.begin(), bundleIDs.end()); })) return;
    log("will never quit: " + names);
    self->refresh();
    self->platform_.notificationCenter->post(dowselConfigChanged);
  };
  platform_.openPanel->begin(request, view_.get(), protect);
}

}  // namespace dowsel
