#pragma once

#include <QObject>
#include <QTimer>

#include "platform/clock.h"
#include "platform/sim/desktop.h"

namespace dowsel::platform::qt {

// Runs the simulated desktop in real time on Qt's event loop: one single-shot timer for the step that falls due
// next, re-armed whenever a step is queued, from any thread. Nothing polls: with nothing queued, nothing wakes.
// What falls due while a step runs a loop of its own (a modal alert) runs inside that loop, on time, as the main
// queue does under a modal alert on macOS. Make it, and destroy it, on the thread that runs Qt's event loop.
class RealTimeDriver final : public QObject {
 public:
  // speed: the desktop's clock runs that many times as fast as `clock`, for a replay watched sped up.
  RealTimeDriver(sim::Desktop& desktop, const Clock& clock, double speed = 1);
  // The desktop no longer reaches the driver once it is gone, though it goes on following real time.
  ~RealTimeDriver() override;
  RealTimeDriver(const RealTimeDriver&) = delete;
  RealTimeDriver& operator=(const RealTimeDriver&) = delete;

 private:
  void scheduled();
  void rearm();
  void runDue();

  sim::Desktop& desktop_;
  QTimer timer_;
};

}  // namespace dowsel::platform::qt
