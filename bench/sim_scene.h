#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/posix/temporary_folder.h"
#include "platform/sim/desktop.h"

namespace dowsel::bench {

// A bound simulated desktop over a temporary home, with a crowd of applications whose windows are laid out
// so that no two close buttons overlap, and an engine watching them.
class SimScene {
 public:
  static constexpr platform::ProcessId firstPID = 1000;

  // settings: the lines of the settings file; none writes nothing, so the engine writes its template.
  explicit SimScene(const std::vector<std::string>& settings = {});
  ~SimScene();
  SimScene(const SimScene&) = delete;
  SimScene& operator=(const SimScene&) = delete;

  platform::sim::Desktop& desktop() { return *desktop_; }

  // Launches `apps` regular applications (pids firstPID, firstPID + 1, …) with `windowsPerApp` windows each.
  void addApps(int apps, int windowsPerApp);
  // The id of window `index` (0: the first opened) of the app `app` (0: the first added).
  static std::string windowID(int app, int index);
  // The engine, made but not started.
  Engine& createEngine();
  // Creates and starts the engine, then settles.
  Engine& startEngine();
  // Moves the clock past the guard that follows attaching and writes out the log.
  void settle();
  Engine& engine() { return *engine_; }

  std::uint64_t accessibilityCalls() const { return desktop_->accessibilityCallCount(); }

 private:
  platform::posix::TemporaryFolder home_;
  std::unique_ptr<platform::sim::Desktop> desktop_;
  std::shared_ptr<Engine> engine_;
  int windowsOpened_ = 0;
};

}  // namespace dowsel::bench
