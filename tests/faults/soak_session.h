#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "activity_recorder.h"
#include "core/config.h"
#include "engine/engine.h"
#include "platform/sim/desktop.h"
#include "sim_session.h"
#include "seeded_choice.h"

namespace dowsel::simtest {

// A long random session from one seed: apps launching and quitting, windows opening, moving and closing,
// red-dot clicks with modifiers, sheets and dialogs, hand edits of the settings, hung apps and failing reads,
// all in virtual time. The same seed makes the same session.
class SoakSession {
 public:
  explicit SoakSession(std::uint32_t seed);
  SoakSession(const SoakSession&) = delete;
  SoakSession& operator=(const SoakSession&) = delete;

  // Makes one random event happen and lets some time pass; says what it did.
  std::string step();
  // What must hold after every event: the engine keeps nothing beyond what is live, and every decision and
  // quit request since the previous check agrees with the settings in force when it was made.
  void check();
  // Every app quits and the clock moves past every delayed step: the engine must hold nothing at all.
  void finish();

  SimSession& session() { return session_; }

 private:
  struct Slot {
    platform::ProcessId pid;
    std::optional<std::string> bundleID;
    std::string name;
    platform::ActivationPolicy policy;
  };

  std::string launch();
  std::string quit();
  std::string openWindow();
  std::string closeWindow();
  std::string redDotClick(bool thenClose);
  std::string strayClick();
  std::string moveOrResize();
  std::string toggleSheet();
  std::string changeFrontmost();
  std::string editSettings();
  std::string writeRandomSettings();
  std::string toggleHung();
  std::string injectFault();
  std::string wait();

  const Slot* runningSlot(bool regularOnly);
  std::optional<std::string> openWindowID();
  std::string openWindowFor(const Slot& slot);
  const Slot* slotOf(platform::ProcessId pid) const;
  double seconds() const;
  void checkDecisions();
  void checkEntry(const Activity::Entry& entry);
  void checkMaps();

  SeededChoice random_;
  SimSession session_;
  platform::sim::Desktop& desktop_;
  ActivityRecorder activity_;
  std::shared_ptr<Engine> engine_;
  std::vector<Slot> slots_;
  std::set<platform::ProcessId> hung_;
  // The windows of each app's latest launch, by id: whether the window's destruction might never reach the
  // watcher, because registering for it may have failed.
  std::map<platform::ProcessId, std::map<std::string, bool>> mayLinger_;
  std::vector<std::string> open_;  // ids that may still be open
  std::set<std::string> sheeted_;
  std::vector<double> clickTimes_;  // seconds, of every click
  int nextWindow_ = 0;
  Config config_;
  std::size_t entriesChecked_ = 0;
  std::map<platform::ProcessId, int> requestsSeen_;
};

}  // namespace dowsel::simtest
