#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/activity.h"
#include "engine/engine.h"
#include "platform/sim/desktop.h"
#include "sim_session.h"

namespace dowsel::simtest {

namespace sim = platform::sim;

// One engine on a fresh simulated desktop. Apps added before startEngine() are already running.
class EngineTest : public ::testing::Test {
 protected:
  void addApp(sim::AppSpec app) { desktop.addApplication(app); }
  void openWindow(const std::string& id, platform::ProcessId pid, const std::string& title) {
    desktop.openWindow(windowSpec(id, pid, title));
    desktop.runDue();
  }

  void startEngine() {
    desktop.runDue();
    engine = Engine::create(session.platform());
    engine->start();
    desktop.runDue();
  }

  // The usual cast: Notes (pid 501) with one window "Draft", watched since the start.
  void startWithNotes(const std::vector<std::string>& settings = {"live = true", "arm = *"}) {
    session.writeSettings(settings);
    addApp({.pid = 501, .bundleID = "com.example.Notes", .name = "Notes"});
    desktop.openWindow(windowSpec("draft", 501, "Draft"));
    startEngine();
  }

  // Moves the clock to the given seconds after the session began.
  void advanceTo(double seconds) {
    desktop.advanceTo(platform::Instant::fromEpoch(platform::Duration::seconds(seconds)));
  }
  double seconds() const { return desktop.now().sinceEpoch().inSeconds(); }

  const std::vector<Activity::Entry>& activity() const { return Activity::shared().entries(); }

  void expectNoEntriesFor(platform::ProcessId pid) const {
    EXPECT_FALSE(engine->watchers().contains(pid));
    EXPECT_FALSE(engine->pending().contains(pid));
    EXPECT_FALSE(engine->lastTerminateAttempt().contains(pid));
    for (const auto& [window, click] : engine->recentClicks()) EXPECT_NE(click.pid, pid);
  }

  SimSession session;
  sim::Desktop& desktop = session.desktop();
  std::shared_ptr<Engine> engine;
};

}  // namespace dowsel::simtest
