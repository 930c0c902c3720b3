/*
 * Keeps the values the settings window shows and carries out what its controls do. create() makes
 * the controller, gives it a view, subscribes it to activity notifications and ends with
 * refresh(), which takes the controls' values from a fresh read of the settings and the login
 * item's status, then redraws through changed(). A control's method sets the shown value first and
 * then tries to store it; refresh() is the way back when storing fails.
 */
#include "shell/main_window_controller.h"

#include <algorithm>
#include <utility>

#include "core/activity.h"
#include "shell/login_item_change.h"
#include "shell/settings_change.h"

namespace dowsel {
namespace {

// A position here is the same position in escapeItems(), so both must keep one order: refresh()
// turns a stored value into a position and changeEscape() turns it back. Option, for instance, is
// 1, "Hold Option".
constexpr std::array<Config::Escape, 3> escapeOrder = {Config::Escape::shift, Config::Escape::option,
                                                       Config::Escape::none};
const std::string loginItemTitle = "Start Dowsel when I log in";

}  // namespace

const std::array<MainWindowController::Tab, 5>& MainWindowController::tabs() {
  static const std::array<Tab, 5> all = {
      {{"general", "General"}, {"apps", "Apps"}, {"activity", "Activity"}, {"help", "Help"}, {"about", "About"}}};
  return all;
}

const std::array<std::string, 2>& MainWindowController::modeLabels() {
  static const std::array<std::string, 2> labels = {"Its last window closes", "Its red dot is clicked"};
  return labels;
}

const std::array<std::string, 3>& MainWindowController::escapeItems() {
  static const std::array<std::string, 3> items = {"Hold Shift", "Hold Option", "No shortcut"};
  return items;
}

std::shared_ptr<MainWindowController> MainWindowController::create(const platform::Platform& platform,
                                                                   const Views& views, MainMenu mainMenu,
                                                                   MainMenuChoice choose) {
  // weak_from_this() works only once a shared_ptr owns the controller, so the subscription below
  // cannot move into the constructor. The view is made while the controls still hold their
  // defaults; the closing refresh() brings the real values.
  std::shared_ptr<MainWindowController> controller(
      new MainWindowController(platform, std::move(mainMenu), std::move(choose)));
  if (views.settingsWindow) controller->view_ = views.settingsWindow(*controller);
  controller->buildAbout();
  // The table reloads after the code that recorded the decision has finished.
  controller->activityObserver_ = platform.notificationCenter->addObserver(
      Activity::changed, [weak = controller->weak_from_this(), queue = platform.mainQueue] {
        // Only a weak pointer is held, so a queued block does not keep the controller alive and
        // does nothing once it is gone.
        queue->async([weak] {
          if (const auto self = weak.lock()) {
            self->reloadActivity();
            self->changed();
          }
        });
      });
  controller->refresh();
  return controller;
}

MainWindowController::MainWindowController(const platform::Platform& platform, MainMenu mainMenu, MainMenuChoice choose)
    : platform_(platform),
      mainMenu_(std::move(mainMenu)),
      chooseMainMenuItem_(std::move(choose)),
      selectedTab_(tabs().front().identifier) {}

void MainWindowController::chooseMainMenuItem(const MainMenu::Item& item) const {
  if (chooseMainMenuItem_) chooseMainMenuItem_(item);
}

MainWindowController::~MainWindowController() { platform_.notificationCenter->removeObserver(activityObserver_); }

void MainWindowController::changed() {
  if (view_) view_->redraw();
}

void MainWindowController::refresh() {
  const Config config = Config::load();
  general_.liveSwitch = config.live;
  // Only the master switch decides this text; the menu-bar icon also looks at what is armed.
  general_.statusLabel = config.live ? "Dowsel is active" : "Dowsel is paused";
  general_.modeSegment = config.mode == Config::Mode::lastWindow ? 0 : 1;
  const auto escape = std::find(escapeOrder.begin(), escapeOrder.end(), config.escape);
  // A value not found in the array falls back to position 0, "Hold Shift".
  general_.escapeItem = escape == escapeOrder.end() ? 0 : static_cast<int>(escape - escapeOrder.begin());
  const platform::LoginItem::Status status = platform_.loginItem->status();
  general_.loginItemTicked =
      status == platform::LoginItem::Status::enabled || status == platform::LoginItem::Status::requiresApproval;
  general_.loginItemTitle = status == platform::LoginItem::Status::requiresApproval
                                ? loginItemTitle + " — needs approval in System Settings"
                                : loginItemTitle;
  refreshHelp();
  // Passes on the Config read above, so the General and Apps tabs show the same state of the file.
  reloadApps(config);
  reloadActivity();
  changed();
}

void MainWindowController::select(const std::string& tab) {
  const auto found =
      std::find_if(tabs().begin(), tabs().end(), [&tab](const Tab& candidate) { return candidate.identifier == tab; });
  if (found == tabs().end()) return;
  selectedTab_ = tab;
  changed();
}

void MainWindowController::show() {
  if (view_) view_->show();
}

void MainWindowController::windowWillClose() {
  // A repeated close is ignored, so the observers are told once.
  if (!open_) return;
  open_ = false;
  for (const auto& observer : willCloseObservers_) platform_.mainQueue->async(observer);
}

void MainWindowController::addWillCloseObserver(std::function<void()> observer) {
  willCloseObservers_.push_back(std::move(observer));
}

// A control shows the user's click at once; when the settings could not take it, refresh() puts it back.
void MainWindowController::toggleLive(bool on) {
  general_.liveSwitch = on;
  const bool saved = changeSettings([on](Config& config) { config.live = on; });
  // Refreshed either way, since the status text follows the switch too. The notification goes out
  // only after a successful save, so a listener that loads the settings finds the new value.
  refresh();
  if (saved) platform_.notificationCenter->post(dowselConfigChanged);
}

void MainWindowController::changeQuitMode(int segment) {
  general_.modeSegment = segment;
  if (!changeSettings([segment](Config& config) {
        config.mode = segment != 0 ? Config::Mode::redDot : Config::Mode::lastWindow;
      })) {
    // Needed only when saving failed: the segment already shows the choice, and no other General
    // value depends on the mode.
    refresh();
  }
}

void MainWindowController::changeEscape(int item) {
  // Guards the array access below: -1 and 3 are ignored, while 2 stores Escape::none.
  if (item < 0 || item >= static_cast<int>(escapeOrder.size())) return;
  general_.escapeItem = item;
  if (!changeSettings([item](Config& config) { config.escape = escapeOrder[static_cast<std::size_t>(item)]; })) {
    refresh();
  }
}

void MainWindowController::toggleLoginItem(bool ticked) {
  general_.loginItemTicked = ticked;
  changeLoginItem(platform_, ticked);
  // The checkbox goes back to what the login item really is.
  refresh();
}

}  // namespace dowsel
