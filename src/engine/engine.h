#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/click_monitor.h"
#include "engine/click_record.h"
#include "engine/pending_report.h"
#include "observe/app_watcher.h"
#include "observe/close_button_index.h"
#include "observe/close_button_miss.h"
#include "observe/window_close_receiver.h"
#include "observe/window_ref.h"
#include "platform/platform.h"

namespace dowsel {

// The quit engine: follows the running applications, captures red-dot clicks, gathers window closes,
// decides, terminates and verifies. Everything runs on the main thread. Owned through std::shared_ptr:
// watchers, callbacks and delayed steps hold it weakly, so once it is gone nothing of it runs or quits.
class Engine final : public WindowCloseReceiver, public std::enable_shared_from_this<Engine> {
 public:
  using Watchers = std::map<platform::ProcessId, std::shared_ptr<AppWatcher>>;
  using RecentClicks = std::unordered_map<WindowRef, ClickRecord>;
  using Pending = std::map<platform::ProcessId, PendingReport>;
  using TerminateAttempts = std::map<platform::ProcessId, platform::Instant>;
  // The windows an app had when it was asked to quit, until the verification's deadline.
  struct QuitRequest {
    platform::Instant deadline;
    std::unordered_set<WindowRef> windows;
  };

  // No observer, no watcher, no log line: the engine does nothing until start().
  static std::shared_ptr<Engine> create(const platform::Platform& platform);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Hooks up the click monitor and the workspace, logs the settings and attaches to every regular
  // application. Called once.
  void start();

  void appLaunched(const platform::WorkspaceNotification& notification);
  void appTerminated(const platform::WorkspaceNotification& notification);

  // The click monitor's entry point. pressedOn: the window the event says took the press, if it says; a press
  // taken by a window without a close button at that point hits nothing.
  void handleClick(platform::Point at, platform::ModifierFlags modifiers, std::optional<platform::WindowID> pressedOn);

  void windowDestroyed(const WindowRef& ref, AppWatcher& watcher, bool hadCloseButton,
                       std::optional<CloseButtonMiss> miss) override;

  const Watchers& watchers() const { return watchers_; }
  const TerminateAttempts& lastTerminateAttempt() const { return lastTerminateAttempt_; }
  const RecentClicks& recentClicks() const { return recentClicks_; }
  const Pending& pending() const { return pending_; }

 private:
  explicit Engine(const platform::Platform& platform);

  // On the clock that never jumps: every time the engine keeps is for measuring a duration.
  platform::Instant now() const;
  bool isWatchable(const platform::RunningApplication& app) const;
  std::shared_ptr<AppWatcher> makeWatcher(const platform::RunningApplication& app);
  void attachLaunched(const platform::RunningApplicationRef& app);

  // Click capture.
  struct CachedHit {
    AppWatcher* watcher;
    WindowRef window;
  };
  CachedHit frontmostHit(platform::Point at);
  void pruneClicks();
  void record(const WindowRef& window, const AppWatcher& watcher, platform::ModifierFlags modifiers,
              std::string_view how);
  void scheduleSustainCheck(const WindowRef& window, platform::ProcessId pid, std::uint64_t serial,
                            platform::Duration delay);
  void sustainIfBlocked(const WindowRef& window, platform::ProcessId pid, std::uint64_t serial);

  // Close reports and the decision.
  void report(const PendingReport& pending, AppWatcher& watcher);

  // Termination.
  void terminate(const AppWatcher& watcher);
  void verifyQuit(platform::ProcessId pid, const std::string& name, platform::Instant deadline);
  // Whether the window closes on Dowsel's own quit request: one the app had when asked, closing without a
  // red-dot click while the quit is verified. Such a close is the quit's, not the app's doing or the user's.
  bool closesOnRequest(const WindowRef& window, platform::ProcessId pid);

  platform::Platform platform_;
  // Every watcher's close-button rectangles in one array, which every click scans whole: made before the
  // watchers, which keep it up to date and take their rectangles out of it when they go.
  std::shared_ptr<CloseButtonIndex> closeButtons_ = std::make_shared<CloseButtonIndex>();
  Watchers watchers_;
  TerminateAttempts lastTerminateAttempt_;
  std::map<platform::ProcessId, QuitRequest> quitRequests_;
  ClickMonitor clickMonitor_;
  RecentClicks recentClicks_;
  std::uint64_t clicksRecorded_ = 0;
  Pending pending_;
  platform::ProcessId ownPID_;
  std::vector<platform::ObservationToken> workspaceObservers_;
};

}  // namespace dowsel
