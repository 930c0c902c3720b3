#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/posix/host_clock.h"
#include "platform/posix/temporary_folder.h"
#include "platform/sim/desktop.h"
#include "platform/x11/desktop.h"

namespace dowsel::bench {

// A real X11 desktop of the benchmark's own — an Xvfb on a display it picks itself and openbox managing it —
// with `windows` windows of the benchmark's own process laid out so that no two close buttons touch, and an
// engine watching them through the X11 backend. The benchmark's process is the application here, not Dowsel.
// With `drawingApp` (a program that prints "window <X id>" once its window shows), that program's window too,
// whose title bar it draws itself: it runs on a session bus of the scene's own, with its own home and runtime
// folder, and the accessibility bus starts on that bus when first asked; the engine then watches that app.
class X11Scene {
 public:
  explicit X11Scene(int windows, const std::string& drawingApp = {});
  ~X11Scene();
  X11Scene(const X11Scene&) = delete;
  X11Scene& operator=(const X11Scene&) = delete;

  // Why there is no scene (no Xvfb or openbox installed, or they did not start); empty when there is one.
  const std::string& problem() const { return problem_; }
  Engine& engine() { return *engine_; }
  platform::x11::X11Desktop& x11() { return *x11_; }
  const std::string& display() const { return display_; }
  // The session bus the drawing app runs on; empty without one.
  const std::string& sessionBus() const { return sessionBus_; }
  // Every window of the scene: the benchmark's own, then the drawing app's.
  const std::vector<xcb_window_t>& windows() const { return windows_; }
  // The close-button rectangles the engine caches, grown as it grows them.
  std::vector<platform::Rect> cachedFrames() const;
  // Inside the first window, away from its title bar.
  platform::Point insideAWindow() const;

 private:
  bool startServer();
  bool openWindows(int count);
  bool startDrawingApp(const std::string& program);
  bool runUntil(const std::function<bool()>& condition, int milliseconds);

  platform::posix::TemporaryFolder home_;
  std::string problem_;
  std::string display_;
  pid_t server_ = -1;
  pid_t windowManager_ = -1;
  pid_t sessionBusDaemon_ = -1;
  pid_t drawingApp_ = -1;
  std::string sessionBus_;
  xcb_connection_t* connection_ = nullptr;
  std::vector<xcb_window_t> windows_;
  std::unique_ptr<platform::sim::Desktop> simulated_;
  platform::posix::HostClock clock_;
  std::unique_ptr<platform::x11::X11Desktop> x11_;
  platform::Platform platform_;
  std::shared_ptr<Engine> engine_;
};

}  // namespace dowsel::bench
