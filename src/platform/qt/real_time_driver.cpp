#include "platform/qt/real_time_driver.h"

#include <chrono>

namespace dowsel::platform::qt {

RealTimeDriver::RealTimeDriver(sim::Desktop& desktop, const Clock& clock, double speed) : desktop_(desktop) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { runDue(); });
  desktop_.followRealTime(
      clock, [this] { rearm(); }, speed);
  rearm();
}

void RealTimeDriver::rearm() {
  if (running_) return;
  const std::optional<Instant> due = desktop_.nextDue();
  if (!due) {
    timer_.stop();
    return;
  }
  const Duration wait = desktop_.realTimeUntil(*due);
  // Rounded up, so that the timer never fires just before the step is due and has to be armed again.
  const auto milliseconds = std::chrono::milliseconds((wait.inMicroseconds() + 999) / 1000);
  if (timer_.isActive() && timer_.remainingTimeAsDuration() <= milliseconds) return;
  timer_.start(milliseconds);
}

void RealTimeDriver::runDue() {
  running_ = true;
  desktop_.runDue();
  running_ = false;
  rearm();
}

}  // namespace dowsel::platform::qt
