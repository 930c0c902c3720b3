/*
 * Builds a simulated desktop in a temporary home, fills it with apps and windows and runs an
 * engine on it. The constructor binds the desktop's platform and writes the settings first, so
 * that they are in place before an engine is created. addApps() can then fill the desktop, and
 * startEngine() creates, starts and settles the engine.
 */
#include "sim_scene.h"

#include <filesystem>
#include <fstream>

#include "core/config.h"
#include "core/log.h"

namespace dowsel::bench {
namespace {

namespace sim = platform::sim;

// Close buttons sit at (x+8, y+6), 14 × 16, grown by 2 on every side: 40 points apart they never touch.
constexpr double gridStep = 40;
constexpr int gridColumns = 50;

}  // namespace

SimScene::SimScene(const std::vector<std::string>& settings) : desktop_(std::make_unique<sim::Desktop>(home_.path())) {
  platform::bind(desktop_->platform());
  // Without settings no file is written.
  if (settings.empty()) return;
  // An output stream does not create missing folders.
  std::filesystem::create_directories(std::filesystem::path(Config::path()).parent_path());
  std::ofstream file(Config::path(), std::ios::binary | std::ios::trunc);
  for (const std::string& line : settings) file << line << '\n';
}

SimScene::~SimScene() {
  Log::shared().flush();
  // The engine was created on the desktop's platform, so it goes first.
  engine_.reset();
  desktop_.reset();
}

std::string SimScene::windowID(int app, int index) {
  std::string id = "a";
  id += std::to_string(app);
  id += 'w';
  id += std::to_string(index);
  return id;
}

void SimScene::addApps(int apps, int windowsPerApp) {
  for (int a = 0; a < apps; ++a) {
    const platform::ProcessId pid = firstPID + a;
    const std::string name = "App" + std::to_string(a);
    desktop_->addApplication({.pid = pid, .bundleID = "com.example." + name, .name = name});
    for (int w = 0; w < windowsPerApp; ++w, ++windowsOpened_) {
      // Windows fill rows of 50: number 51, counted from 0, lands at x = 40, y = 40. The count
      // carries on across apps, so their windows do not share a place.
      const double x = (windowsOpened_ % gridColumns) * gridStep;
      const double y = (windowsOpened_ / gridColumns) * gridStep;
      sim::WindowSpec window;
      window.id = windowID(a, w);
      window.pid = pid;
      window.title = name + " window " + std::to_string(w);
      window.frame = platform::Rect{{x, y}, {800, 600}};
      desktop_->openWindow(window);
    }
  }
  desktop_->runDue();
}

Engine& SimScene::createEngine() {
  engine_ = Engine::create(desktop_->platform());
  return *engine_;
}

Engine& SimScene::startEngine() {
  // createEngine() replaces an earlier engine.
  createEngine().start();
  settle();
  return *engine_;
}

void SimScene::settle() {
  // Six simulated seconds let delayed start-up work run before the log is flushed.
  desktop_->advanceBy(platform::Duration::seconds(6.0));
  Log::shared().flush();
}

}  // namespace dowsel::bench
