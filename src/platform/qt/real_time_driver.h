#pragma once

#include <QObject>
#include <QTimer>

#include "platform/clock.h"
#include "platform/sim/desktop.h"

namespace dowsel::platform::qt {

// Runs the simulated desktop in real time on Qt's event loop: one single-shot timer for the step that falls due
// next, re-armed whenever a step is queued. Nothing polls: with nothing queued, nothing wakes.
class RealTimeDriver final : public QObject {
 public:
  // speed: the desktop's clock runs that many times as fast as `clock`, for a replay watched sped up.
  RealTimeDriver(sim::Desktop& desktop, const Clock& clock, double speed = 1);

 private:
  void rearm();
  void runDue();

  sim::Desktop& desktop_;
  QTimer timer_;
  bool running_ = false;  // inside runDue: what it queues is looked at once it is done
};

}  // namespace dowsel::platform::qt
