#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "observe/ax.h"
#include "observe/close_button_index.h"
#include "observe/close_button_miss.h"
#include "observe/window_close_receiver.h"
#include "observe/window_ref.h"
#include "platform/platform.h"

namespace dowsel {

// A window that counts as the user's, with the subrole its classification read.
struct UserWindow {
  Element element;
  std::optional<std::string> subrole;  // none when it has none, or the read gave no text
};

// Watches one running application's windows through its accessibility observer.
// Owned by the engine; delayed retries hold it weakly.
class AppWatcher : public std::enable_shared_from_this<AppWatcher> {
 public:
  // None when the pid is below 1 or the observer cannot be created (nothing is logged). The engine is held
  // weakly: a watcher kept past it reports to nobody. The watcher keeps its close-button rectangles in
  // closeButtons, which the watchers of one engine share.
  static std::shared_ptr<AppWatcher> create(const platform::RunningApplication& app,
                                            std::weak_ptr<WindowCloseReceiver> engine,
                                            const platform::Platform& platform,
                                            std::shared_ptr<CloseButtonIndex> closeButtons);
  ~AppWatcher();  // detaches the observer's run-loop source first, then takes its rectangles out of the index
  AppWatcher(const AppWatcher&) = delete;
  AppWatcher& operator=(const AppWatcher&) = delete;

  platform::ProcessId pid() const { return pid_; }
  const std::string& name() const { return name_; }
  const std::string& bundleID() const { return bundleID_; }
  platform::Instant attachedAt() const { return attachedAt_; }

  std::vector<Element> currentWindows();
  std::vector<Element> standardWindows();
  // None when the window list itself could not be read: the app may still have windows.
  std::optional<std::vector<UserWindow>> userWindows();
  std::size_t trackedWindowCount() const { return watchedWindows_.size(); }
  const std::unordered_set<WindowRef>& trackedWindows() const { return watchedWindows_; }
  void resync();

  // Close-button operations (close_buttons.cpp).
  // Cached: no accessibility call. The click path scans the shared index itself, every watcher's at once.
  std::optional<WindowRef> closeButtonHit(platform::Point p) const;
  // Only the pressed window's own button is read when the press names its window.
  std::optional<WindowRef> liveCloseButtonHit(platform::Point p, std::optional<platform::WindowID> pressedOn);
  bool isCloseBlocked(const WindowRef& window);
  std::optional<CloseButtonMiss> missReason(const WindowRef& window) const;

  // The accessibility observer's callback; context is the watcher.
  static void observerCallback(platform::Observer& observer, const Element& element, const std::string& notification,
                               void* context);

 private:
  AppWatcher(const platform::RunningApplication& app, std::weak_ptr<WindowCloseReceiver> engine,
             const platform::Platform& platform, std::shared_ptr<CloseButtonIndex> closeButtons);
  void handle(const std::string& notification, const Element& element);
  void adopt(const Element& window);
  void windowDestroyed(const Element& window);
  bool refreshCloseButton(const Element& window, int attempt);
  void cacheCloseButton(const WindowRef& window, platform::Rect frame);
  bool forgetCloseButton(const WindowRef& window);

  platform::Instant attachedAt_;
  platform::ProcessId pid_ = 0;
  std::string name_;
  std::string bundleID_;
  Element appElement_;
  std::unique_ptr<platform::Observer> observer_;
  std::unordered_set<WindowRef> watchedWindows_;
  std::shared_ptr<CloseButtonIndex> closeButtonFrames_;
  std::size_t cachedFrames_ = 0;  // this watcher's rectangles in the index
  std::unordered_map<WindowRef, CloseButtonMiss> closeButtonMisses_;
  std::unordered_set<WindowRef> confirmedStandard_;
  std::unordered_set<WindowRef> noted_;
  std::weak_ptr<WindowCloseReceiver> engine_;
  platform::Platform platform_;
};

}  // namespace dowsel
