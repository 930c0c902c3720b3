#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "platform/clock.h"
#include "platform/sim/desktop.h"

namespace dowsel::platform::qt {

// Runs the simulated desktop in real time on Qt's event loop: one single-shot timer for the step that falls due
// next, re-armed whenever a step is queued. Nothing polls: with nothing queued, nothing wakes.
class RealTimeDriver final : public QObject {
 public:
  // speed: the desktop's clock runs that many times as fast as `clock`, for a replay watched sped up.
  RealTimeDriver(sim::Desktop& desktop, const Clock& clock, double speed = 1);
  // Runs after each run of what fell due: whoever shows the desktop looks at it again.
  void afterEachRun(std::function<void()> ran) { ran_ = std::move(ran); }

 private:
  void rearm();
  void runDue();

  sim::Desktop& desktop_;
  QTimer timer_;
  bool running_ = false;  // inside runDue: what it queues is looked at once it is done
  std::function<void()> ran_;
};

}  // namespace dowsel::platform::qt
