#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activity_recorder.h"
#include "engine/engine.h"
#include "fault_table.h"
#include "platform/sim/desktop.h"
#include "sim_session.h"

namespace dowsel::simtest {

// Where a fault is injected: into every read of the attribute, of every object of its kind, for the whole
// session; or into the next read of each such object from the start of one step on, objects born in that
// step included.
struct Injection {
  Fault fault;
  std::optional<std::size_t> onceFromStep;  // none: permanently
};

// Three apps through the usual life of the program: Notes (armed) and Editor (not armed) running from the
// start, windows opened and moved, a red-dot close, a cmd-W close, closes held by a sheet and by a dialog,
// Notes quitting through its last window, Mail (armed, declines to quit) launched later and closing two
// windows at once, then every app quitting.
class StandardSession {
 public:
  static constexpr platform::ProcessId notesPID = 501;
  static constexpr platform::ProcessId editorPID = 502;
  static constexpr platform::ProcessId mailPID = 503;

  struct Step {
    std::string name;
    std::vector<std::string> deciding;  // apps whose closes in this step form one batch each
    std::function<void(StandardSession&)> run;
  };
  static const std::vector<Step>& steps();

  explicit StandardSession(std::optional<Injection> injection = std::nullopt);

  void runStep(std::size_t index);

  SimSession& session() { return session_; }
  platform::sim::Desktop& desktop() { return session_.desktop(); }
  const Engine& engine() const { return *engine_; }
  const std::vector<Activity::Entry>& activity() const { return activity_.entries(); }
  const std::vector<platform::ProcessId>& launched() const { return launched_; }

  // What the steps do; each new object gets the fault when it is due.
  void launch(const platform::sim::AppSpec& app);
  void open(platform::sim::WindowSpec window);
  void startEngine();
  void redDotClick(const std::string& windowID);
  void advance(double seconds) { session_.advance(seconds); }

 private:
  bool injectsNow() const;
  void inject(const platform::sim::Target& target);
  void injectIntoEverything();

  SimSession session_;
  ActivityRecorder activity_;
  std::optional<Injection> injection_;
  std::size_t step_ = 0;
  std::shared_ptr<Engine> engine_;
  std::vector<platform::ProcessId> launched_;
  std::vector<std::string> windows_;  // every window ever opened
};

}  // namespace dowsel::simtest
