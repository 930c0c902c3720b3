#include "platform/qt/real_time_driver.h"

#include <QThread>
#include <chrono>

namespace dowsel::platform::qt {

RealTimeDriver::RealTimeDriver(sim::Desktop& desktop, const Clock& clock, double speed) : desktop_(desktop) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { runDue(); });
  desktop_.followRealTime(
      clock, [this] { scheduled(); }, speed);
  rearm();
}

RealTimeDriver::~RealTimeDriver() {
  desktop_.detachScheduled();
  timer_.stop();
}

// A timer belongs to its thread: a step queued on another one is looked at on the driver's, by way of its event
// loop (which drops what is still posted once the driver is gone).
void RealTimeDriver::scheduled() {
  if (QThread::currentThread() == thread()) {
    rearm();
  } else {
    QMetaObject::invokeMethod(this, &RealTimeDriver::rearm, Qt::QueuedConnection);
  }
}

void RealTimeDriver::rearm() {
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
  // Armed while the steps run: should one of them run a loop of its own (a modal alert), the timer fires inside
  // it for the steps after it, and they run there on time instead of waiting for that step to end.
  timer_.start(0);
  desktop_.runDue();
  timer_.stop();
  rearm();
}

}  // namespace dowsel::platform::qt
