#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "platform/posix/host_clock.h"
#include "platform/posix/host_process_info.h"
#include "platform/posix/temporary_folder.h"
#include "platform/sim/desktop.h"
#include "platform/x11/desktop.h"
#include "x11_session.h"

namespace dowsel::testing::x11 {

using std::chrono::milliseconds;

// The X11 backend on a session's display, bound for one test as the program binds it: the session's real windows
// and applications, and a clock and main queue that follow real time (sped up for a test that waits out the
// 20-second verification). Its loop waits on the X connection,
// the main queue's next step and the log, never on a fixed sleep.
//
//   RealDesktop desktop(session());
//   desktop.writeSettings({"live = true", "arm = *"});
//   desktop.startEngine();
//   ASSERT_TRUE(desktop.waitForLog("→ QUITTING Notes", 3s));
class RealDesktop {
 public:
  // quitOverBus: the program's bus quit, for a story with a session bus of its own; none: no app offers one.
  // display: another way to the session's server (a RoundTripProxy's); by default the session's own.
  // sessionBus: the session bus where the accessibility bus is found; by default the environment's.
  using BusQuit = std::function<bool(const std::string& desktopEntryID, platform::ProcessId pid)>;
  explicit RealDesktop(const X11Session& session, double speed = 1, BusQuit quitOverBus = {},
                       const std::string& display = {}, const std::string& sessionBus = {});
  ~RealDesktop();
  RealDesktop(const RealDesktop&) = delete;
  RealDesktop& operator=(const RealDesktop&) = delete;

  platform::x11::X11Desktop& x11() { return *x11_; }
  const platform::Platform& platform() const { return platform_; }
  Engine& engine() { return *engine_; }

  void writeSettings(const std::vector<std::string>& lines);
  void startEngine();

  // Runs the loop until the condition holds (checked after every wake) or the time is up.
  bool runUntil(const std::function<bool()>& condition, milliseconds timeout);
  // The same, running only the main queue's steps: the X server's events wait unread, so the mirror stays as it
  // is and every request sent meanwhile is the engine's own.
  bool runQueueUntil(const std::function<bool()>& condition, milliseconds timeout);
  // Until a line of the log carries the text.
  bool waitForLog(std::string_view text, milliseconds timeout);
  // Until the backend has the window in its mirror (and, with a close button, has read it).
  bool waitForWindow(std::uint32_t window, milliseconds timeout);
  // Until the engine watches the process.
  bool waitForWatcher(platform::ProcessId pid, milliseconds timeout);

  std::vector<std::string> logLines();
  // The log so far, for a failure message.
  std::string log();

  // The app's windows as accessibility lists them (AXWindows), by their X ids.
  std::vector<platform::WindowID> windowsOf(platform::ProcessId pid);

  // The backend's own answer: the close button of a window, on the root.
  std::optional<platform::Rect> closeButton(std::uint32_t window);
  // The middle of a rectangle.
  static platform::Point centre(const platform::Rect& rect);

 private:
  bool run(const std::function<bool()>& condition, milliseconds timeout, bool takeEvents);

  platform::posix::TemporaryFolder home_;
  platform::sim::Desktop simulated_;
  platform::posix::HostClock clock_;
  platform::posix::HostProcessInfo process_;
  std::unique_ptr<platform::x11::X11Desktop> x11_;
  platform::Platform platform_;
  std::shared_ptr<Engine> engine_;
  int logWritten_ = -1;  // an eventfd the console sink signals
  std::mutex mutex_;
  std::string console_;
};

}  // namespace dowsel::testing::x11
