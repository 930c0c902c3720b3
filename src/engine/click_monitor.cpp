#include "engine/click_monitor.h"

namespace dowsel {

ClickMonitor::ClickMonitor(platform::Events* events) : events_(events) {}

ClickMonitor::~ClickMonitor() { stop(); }

void ClickMonitor::start() {
  if (events_ == nullptr) return;
  monitor_ = events_->addGlobalMonitorForEventsMatchingMask(platform::leftMouseDownMask,
                                                            [this](const platform::Event& event) { handle(event); });
}

void ClickMonitor::stop() {
  if (!monitor_) return;
  events_->removeMonitor(*monitor_);
  monitor_.reset();
}

void ClickMonitor::handle(const platform::Event& event) const {
  // The event's own location has its origin at the bottom left; the pointer read matches the
  // accessibility frames.
  const std::optional<platform::Point> at = events_->currentPointerLocation();
  if (!at || !onClick) return;
  onClick(*at, event.modifierFlags, event.windowUnderMousePointerThatCanHandleThisEvent);
}

}  // namespace dowsel
