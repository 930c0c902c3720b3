/*
 * Follows the windows of one application through an accessibility observer and tells the engine
 * when a standard window is destroyed. create() sets up the observer and adopts the windows
 * already open. Notifications then arrive from the run loop in observerCallback() and go to
 * handle(), which adopts, refreshes, resyncs or reports. watchedWindows_ is the base of it all: a
 * window is registered when it enters the set, and a destruction counts only if it was in there.
 * The close-button index is shared with the other watchers, so a watcher must take its own entries
 * out when it goes.
 */
#include "observe/app_watcher.h"

#include <string>
#include <utility>

namespace dowsel {
namespace {

constexpr float messagingTimeoutSeconds = 1.0f;

// Falls back to the process id, so an unnamed application with id 412 appears as "pid 412", the
// same form the engine uses in its log lines.
std::string nameOf(const platform::RunningApplication& app) {
  return app.localizedName().value_or("pid " + std::to_string(app.processIdentifier()));
}

}  // namespace

// The engine is held weakly because it owns its watchers; a strong pointer back would keep both
// alive for good. attachedAt_ is read from the uptime clock, and the engine later measures from it
// how long the watcher has been attached.
AppWatcher::AppWatcher(const platform::RunningApplication& app, std::weak_ptr<WindowCloseReceiver> engine,
                       const platform::Platform& platform, std::shared_ptr<CloseButtonIndex> closeButtons)
    : attachedAt_(platform.clock->uptime()),
      pid_(app.processIdentifier()),
      name_(nameOf(app)),
      bundleID_(app.bundleIdentifier().value_or("<none>")),
      appElement_(platform.accessibility->createApplication(pid_)),
      closeButtonFrames_(std::move(closeButtons)),
      engine_(std::move(engine)),
      platform_(platform) {
  // Bounds every later call on this application's elements, so a hung app cannot block us.
  platform_.accessibility->setMessagingTimeout(appElement_, messagingTimeoutSeconds);
}

std::shared_ptr<AppWatcher> AppWatcher::create(const platform::RunningApplication& app,
                                               std::weak_ptr<WindowCloseReceiver> engine,
                                               const platform::Platform& platform,
                                               std::shared_ptr<CloseButtonIndex> closeButtons) {
  if (app.processIdentifier() < 1) return nullptr;
  // Must be in a shared pointer before any notification is registered, because observerCallback()
  // gets its owning pointer through weak_from_this().
  std::shared_ptr<AppWatcher> watcher(new AppWatcher(app, std::move(engine), platform, std::move(closeButtons)));

  platform::ObserverCreation creation = platform.accessibility->createObserver(watcher->pid_, &observerCallback);
  // Returning here destroys the half-built watcher. Its observer_ is still null, so the destructor
  // leaves the run loop alone.
  if (creation.error != platform::axerror::success || !creation.observer) return nullptr;
  watcher->observer_ = std::move(creation.observer);
  platform.runLoop->addSource(watcher->observer_->runLoopSource());

  // Registered before the window list is read: a window that opens in between is announced, and if
  // it is in the list as well, adopt() ignores the second sighting.
  watcher->observer_->addNotification(watcher->appElement_, "AXWindowCreated", watcher.get());
  watcher->observer_->addNotification(watcher->appElement_, "AXFocusedWindowChanged", watcher.get());
  for (const Element& window : watcher->currentWindows()) watcher->adopt(window);
  return watcher;
}

AppWatcher::~AppWatcher() {
  // Mirrors create(): once the source is off the run loop no callback can reach this watcher.
  if (observer_) platform_.runLoop->removeSource(observer_->runLoopSource());
  // The index holds this watcher's address: none of it may outlive the watcher.
  if (cachedFrames_ > 0) closeButtonFrames_->eraseAll(*this);
}

void AppWatcher::observerCallback(platform::Observer&, const Element& element, const std::string& notification,
                                  void* context) {
  // The context is the plain address passed to addNotification(), which owns nothing. The lock
  // below turns it into an owning pointer or gives up.
  if (!context) return;
  // Keeps the watcher alive for the call, even if the engine drops it meanwhile.
  std::shared_ptr<AppWatcher> watcher = static_cast<AppWatcher*>(context)->weak_from_this().lock();
  if (!watcher) return;
  watcher->handle(notification, element);
}

void AppWatcher::handle(const std::string& notification, const Element& element) {
  if (notification == "AXWindowCreated") {
    adopt(element);
  } else if (notification == "AXFocusedWindowChanged") {
    // A focus change is a second chance to find windows whose creation was not announced or whose
    // close button could not be read earlier.
    resync();
  } else if (notification == "AXWindowMoved" || notification == "AXWindowResized") {
    refreshCloseButton(element, 1);
  } else if (notification == "AXUIElementDestroyed") {
    windowDestroyed(element);
  }
}

void AppWatcher::adopt(const Element& window) {
  // Insertion doubles as the duplicate check, so adopting the same window again registers nothing
  // twice. That lets create(), handle() and resync() all call this freely.
  if (!observer_ || !watchedWindows_.insert(WindowRef{window}).second) return;
  // Results are ignored: the window stays adopted even where a registration failed.
  observer_->addNotification(window, "AXUIElementDestroyed", this);
  observer_->addNotification(window, "AXWindowMoved", this);
  observer_->addNotification(window, "AXWindowResized", this);
  refreshCloseButton(window, 1);
}

void AppWatcher::windowDestroyed(const Element& window) {
  const WindowRef ref{window};
  // A window that was never adopted, or whose destruction was already handled, stops here, so a
  // repeated notification cannot count one close twice.
  if (watchedWindows_.erase(ref) == 0) return;
  // Everything kept about the window is read out and erased before the early returns below, so
  // windows the engine never hears of leave nothing behind either.
  const bool hadFrame = forgetCloseButton(ref);
  std::optional<CloseButtonMiss> miss;
  if (auto found = closeButtonMisses_.find(ref); found != closeButtonMisses_.end()) {
    miss = found->second;
    closeButtonMisses_.erase(found);
  }
  const bool wasStandard = confirmedStandard_.erase(ref) > 0;
  noted_.erase(ref);

  // Panels, unreadable windows and windows without any close button are no closes the engine cares about.
  if (!wasStandard) return;
  if (!hadFrame && miss && miss->kind() == CloseButtonMiss::Kind::unsupported) return;
  // The engine may be gone already, and then the close is dropped. Otherwise it receives whether a
  // close-button frame was cached and, if there is one, the reason why not.
  if (const auto engine = engine_.lock()) engine->windowDestroyed(ref, *this, hadFrame, miss);
}

std::vector<Element> AppWatcher::currentWindows() {
  return axElements(*platform_.accessibility, appElement_, "AXWindows");
}

std::vector<Element> AppWatcher::standardWindows() {
  std::vector<Element> windows = currentWindows();
  std::erase_if(windows, [this](const Element& w) { return !isStandardWindow(*platform_.accessibility, w); });
  return windows;
}

std::optional<std::vector<UserWindow>> AppWatcher::userWindows() {
  Accessibility& ax = *platform_.accessibility;
  // An empty list and an unreadable one must stay apart: the first means no windows are left,
  // which can lead to a quit, while the second is returned as nullopt and counts as unknown.
  std::optional<std::vector<Element>> windows = axElementsIfReadable(ax, appElement_, "AXWindows");
  if (!windows) return std::nullopt;
  std::vector<UserWindow> users;
  for (Element& window : *windows) {
    WindowClass classified = classify(ax, window);
    if (classified.standardness.kind() != Standardness::Kind::standard) continue;
    // Only a close button known to be absent disqualifies; a failed read does not.
    const AXError error = axCopyChecked(ax, window, "AXCloseButton").second;
    if (error == platform::axerror::attributeUnsupported || error == platform::axerror::noValue) continue;
    // Moved only here, after the last read that needs the element. The subrole goes along so that
    // the report can print it.
    users.push_back({std::move(window), std::move(classified.subrole)});
  }
  return users;
}

// Only adds and refreshes. A window missing from the list is not treated as closed; that takes its
// destroyed notification.
void AppWatcher::resync() {
  for (const Element& window : currentWindows()) {
    const WindowRef ref{window};
    if (!watchedWindows_.contains(ref)) {
      adopt(window);
      continue;
    }
    // A window with a cached frame needs no new read, as its moved and resized notifications
    // trigger the refresh.
    if (closeButtonFrames_->contains(ref)) continue;
    auto miss = closeButtonMisses_.find(ref);
    // With no miss on record the button is looked up again; with one, only if the miss is of a
    // kind that may pass. This spares the application repeated queries that would fail the same
    // way.
    if (miss == closeButtonMisses_.end() || miss->second.isWorthRetrying()) refreshCloseButton(window, 1);
  }
}

}  // namespace dowsel
