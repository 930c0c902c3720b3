#pragma once

#include <functional>
#include <map>
#include <memory>

#include "platform/main_queue.h"
#include "platform/sim/virtual_time.h"

namespace dowsel::platform::sim {

// An observer's source: its notifications are delivered only while it is attached. Like the platform's
// run loop, an attached source keeps what it belongs to (`holder`) alive until it is removed.
class SimRunLoopSource final : public RunLoopSource {
 public:
  bool attached() const { return attached_; }
  void setAttached(bool attached) { attached_ = attached; }

  std::weak_ptr<const void> holder;

 private:
  bool attached_ = false;
};

// The main run loop. Timers tick on the main queue.
class SimRunLoop final : public RunLoop {
 public:
  explicit SimRunLoop(VirtualTime& time) : time_(time) {}

  void addSource(RunLoopSource& source) override;
  void removeSource(RunLoopSource& source) override;
  // Ticks every interval from now. Like the platform's timers, a tick that was held up past later
  // due times fires once and the next one keeps to the original beat. Dropping the returned
  // timer invalidates it, so a tick never reaches an owner that has gone.
  std::unique_ptr<Timer> scheduledTimer(Duration interval, std::function<void()> block) override;

 private:
  VirtualTime& time_;
  std::map<const SimRunLoopSource*, std::shared_ptr<const void>> retained_;
};

}  // namespace dowsel::platform::sim
