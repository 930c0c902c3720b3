#include "event_loop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace dowsel::qttest {

bool runEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                    const std::function<void()>& eachRound) {
  const QDeadlineTimer deadline(limit);
  // Repeating: a timer may fire a little early, and the loop must still wake once the limit has passed.
  QTimer wake;
  wake.setTimerType(Qt::PreciseTimer);
  wake.start(limit);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (eachRound) eachRound();
  }
  return true;
}

}  // namespace dowsel::qttest
