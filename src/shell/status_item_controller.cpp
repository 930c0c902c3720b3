/*
 * Keeps the menu-bar item in step with the settings file. The icon comes from refreshIcon, run at
 * construction and again after a saved on/off switch; the rows come from menuNeedsUpdate, which
 * must run before menu() has anything current to show. Choosing a row calls back into the
 * controller, where a settings change is applied to a fresh read of the file rather than to the
 * ticks on screen, and a change that was not saved ends there without a success line in the log.
 * The rows' actions capture `this`, so they must not be run after the controller is gone.
 */
#include "shell/status_item_controller.h"

#include <algorithm>
#include <utility>

#include "core/activity.h"
#include "core/config.h"
#include "core/log.h"
#include "shell/login_item_change.h"
#include "shell/settings_change.h"
#include "shell/update_checker.h"

namespace dowsel {
namespace {

// The most entries listed under "Recent"; the heading row is not counted.
constexpr std::size_t recentEntries = 5;

// Being switched on is not enough: with live true, armAll false and an empty armed list nothing
// can quit, so the icon shows as paused.
bool isArmed(const Config& config) { return config.live && (config.armAll || !config.armed.empty()); }

// The frontmost application the menu may offer to protect: a regular one with a bundle identifier that is
// not the program's own.
platform::RunningApplicationRef protectableFrontmost(const platform::Platform& platform) {
  platform::RunningApplicationRef front = platform.workspace->frontmostApplication();
  if (!front) return nullptr;
  // Exclusions are stored by bundle identifier, so an app without one could not be written to the
  // settings.
  const std::optional<std::string> bundleID = front->bundleIdentifier();
  if (!bundleID) return nullptr;
  if (front->activationPolicy() != platform::ActivationPolicy::regular) return nullptr;
  if (*bundleID == platform.processInfo->mainBundleIdentifier()) return nullptr;
  return front;
}

// Falls back from the localized name to the bundle identifier, then to empty text, so that a title
// or log line can be built for any app.
std::string nameOf(const platform::RunningApplication& app) {
  return app.localizedName().value_or(app.bundleIdentifier().value_or(""));
}

}  // namespace

// view_ is the last member declared, so the other members are already constructed when the factory
// is handed *this. The icon still has its default values at that moment; refreshIcon fills them in
// and asks the view to draw again. Without a factory there is no view, and the controller works on
// its own.
StatusItemController::StatusItemController(const platform::Platform& platform, const Views& views)
    : platform_(platform), view_(views.statusItem ? views.statusItem(*this) : nullptr) {
  refreshIcon();
}

void StatusItemController::refreshIcon() {
  const bool active = isArmed(Config::load());
  icon_.active = active;
  icon_.image = platform_.bundles->mainBundleResource(active ? "menubar-active" : "menubar-paused", "png");
  // The glyph is set only when the image was not found, and emptied otherwise, so that the two are
  // not both drawn.
  icon_.title = icon_.image ? "" : (active ? "●" : "○");
  icon_.toolTip = active ? "Dowsel — active" : "Dowsel — paused";
  if (view_) view_->redrawIcon();
}

void StatusItemController::menuNeedsUpdate() {
  // What load() gives, and whether the menu's changes can be saved over the file.
  const std::optional<Config> readable = Config::loadIfReadable();
  // An unreadable file shows as the defaults, and the row added below warns that choices will not
  // be saved.
  const Config config = readable.value_or(Config());
  std::vector<MenuRow> rows;
  rows.push_back({.title = "Dowsel is on", .checked = config.live, .action = [this] { toggleLive(); }});
  if (!readable) rows.push_back({.title = "Can’t read the settings file — changes won’t be saved", .enabled = false});
  // Explains a ticked "Dowsel is on" beside a paused icon: the same case in which isArmed is false
  // although live is true.
  if (config.live && !config.armAll && config.armed.empty()) {
    rows.push_back({.title = "No apps armed — nothing will quit", .enabled = false});
  }
  rows.push_back(MenuRow::separatorRow());
  rows.push_back({.title = "Start at login",
                  .checked = platform_.loginItem->status() == platform::LoginItem::Status::enabled,
                  .action = [this] { toggleLoginItem(); }});
  const auto modeRow = [&](const char* title, Config::Mode mode) {
    // The rows outlive this call inside menu_, so the action holds its own copy of the raw value
    // and not a reference to a local.
    const std::string raw(rawValue(mode));
    return MenuRow{.title = title, .checked = config.mode == mode, .action = [this, raw] { setMode(raw); }};
  };
  rows.push_back({.title = "Quit when…",
                  .submenu = {modeRow("The last window closes", Config::Mode::lastWindow),
                              modeRow("The red dot is clicked", Config::Mode::redDot)}});
  if (std::optional<MenuRow> protect = frontmostRow(config)) {
    rows.push_back(MenuRow::separatorRow());
    rows.push_back(std::move(*protect));
  }
  rows.push_back(MenuRow::separatorRow());
  for (MenuRow& row : recentRows()) rows.push_back(std::move(row));
  rows.push_back(MenuRow::separatorRow());
  rows.push_back({.title = "Check for Updates…", .action = [this] { checkForUpdates(); }});
  rows.push_back({.title = "Settings…", .keyEquivalent = ",", .action = [this] { openWindow(); }});
  rows.push_back({.title = "Quit Dowsel", .keyEquivalent = "q", .action = [this] { quitApp(); }});
  menu_ = std::move(rows);
}

std::optional<MenuRow> StatusItemController::frontmostRow(const Config& config) {
  const platform::RunningApplicationRef front = protectableFrontmost(platform_);
  if (!front) return std::nullopt;
  // The dereference relies on protectableFrontmost, which returns just apps that have an
  // identifier.
  const std::string verb = config.excluded.contains(*front->bundleIdentifier()) ? "Stop excluding " : "Never quit ";
  return MenuRow{.title = verb + nameOf(*front), .action = [this] { toggleFrontmost(); }};
}

std::vector<MenuRow> StatusItemController::recentRows() const {
  const std::vector<Activity::Entry>& entries = Activity::shared().entries();
  if (entries.empty()) return {MenuRow{.title = "No activity yet", .enabled = false}};
  std::vector<MenuRow> rows{MenuRow{.title = "Recent", .enabled = false}};
  // With 3 entries the menu gets the heading and 3 rows; with 12 it gets the heading and the first
  // 5, which are the newest.
  for (std::size_t i = 0; i < std::min(entries.size(), recentEntries); ++i) {
    const Activity::Entry& entry = entries[i];
    const std::string time = platform_.clock->timeOfDay(entry.at).substr(0, 5);  // "HH:mm"
    rows.push_back(
        {.title = "   " + time + "  " + entry.app + " — " + (entry.quit ? "quit" : entry.outcome), .enabled = false});
  }
  return rows;
}

void StatusItemController::toggleLive() {
  bool live = false;
  // Flips the value found in the file and carries the result out of the callback, so that the log
  // line names the state saved.
  if (!changeSettings([&](Config& config) { live = config.live = !config.live; })) return;
  refreshIcon();
  platform_.notificationCenter->post(dowselConfigChanged);
  log(std::string("turned ") + (live ? "on" : "off") + " from the menu bar");
}

void StatusItemController::setMode(const std::string& representedObject) {
  const std::optional<Config::Mode> mode = Config::modeFromRawValue(representedObject);
  if (!mode) return;
  if (!changeSettings([&](Config& config) { config.mode = *mode; })) return;
  log("mode set to " + representedObject + " from the menu bar");
}

void StatusItemController::toggleFrontmost() {
  const platform::RunningApplicationRef front = platform_.workspace->frontmostApplication();
  if (!front || !front->bundleIdentifier()) return;
  const std::string bundleID = *front->bundleIdentifier();
  // An identifier no settings line can hold is never among the exclusions read: choosing it would add it.
  if (!canExclude(bundleID, nameOf(*front))) return;
  bool nowExcluded = false;
  if (!changeSettings([&](Config& config) {
        // erase returns how many identifiers it removed. 0 means the app was not excluded, so it
        // is added; 1 means it was, and the removal is the whole change.
        nowExcluded = config.excluded.erase(bundleID) == 0;
        if (nowExcluded) config.excluded.insert(bundleID);
      })) {
    return;
  }
  log(nameOf(*front) + (nowExcluded ? " will never be quit" : " is no longer excluded"));
}

void StatusItemController::toggleLoginItem() {
  // Any status other than enabled asks for registration; enabled asks for removal.
  changeLoginItem(platform_, platform_.loginItem->status() != platform::LoginItem::Status::enabled);
}

// The sender is empty because a menu row, unlike a button, has no enabled state to switch during
// the check.
void StatusItemController::checkForUpdates() { UpdateChecker::check(platform_, {}); }

void StatusItemController::openWindow() {
  // Calling an empty std::function would throw, so nothing happens until the delegate has set it.
  if (onOpenWindow) onOpenWindow();
}

void StatusItemController::quitApp() { platform_.application->terminate(); }

}  // namespace dowsel
