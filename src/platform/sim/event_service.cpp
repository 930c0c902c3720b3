#include "platform/sim/event_service.h"

#include "platform/sim/desktop.h"

namespace dowsel::platform::sim {

std::optional<MonitorToken> SimEvents::addGlobalMonitorForEventsMatchingMask(std::uint64_t mask, Handler handler) {
  const MonitorToken token = nextToken_++;
  monitors_.emplace(token, Monitor{mask, std::make_shared<Handler>(std::move(handler))});
  return token;
}

void SimEvents::removeMonitor(MonitorToken token) { monitors_.erase(token); }

void SimEvents::click(Point at, ModifierFlags modifiers) {
  pointer_ = at;
  const Event event{modifiers, {at.x, Desktop::mainDisplay.height - at.y}, model_.windowAt(at)};
  for (const auto& [token, monitor] : monitors_) {
    if ((monitor.mask & leftMouseDownMask) == 0) continue;
    time_.async([this, token = token, handler = monitor.handler, event, at] {
      if (!monitors_.contains(token)) return;
      // The pointer is where this press happened while its handler runs, even when
      // further presses were queued at the same instant.
      pointer_ = at;
      (*handler)(event);
    });
  }
}

}  // namespace dowsel::platform::sim
