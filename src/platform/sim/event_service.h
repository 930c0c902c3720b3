#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/events.h"
#include "platform/sim/model.h"
#include "platform/sim/virtual_time.h"

namespace dowsel::platform::sim {

// Global event monitors and the pointer.
class SimEvents final : public Events {
 public:
  SimEvents(VirtualTime& time, const Model& model) : time_(time), model_(model) {}

  std::optional<MonitorToken> addGlobalMonitorForEventsMatchingMask(std::uint64_t mask,
                                                                    std::function<void(const Event&)> handler) override;
  void removeMonitor(MonitorToken token) override;
  std::optional<Point> currentPointerLocation() override { return pointer_; }

  // A left mouse-down at a point: the pointer moves there and the event, which names the window in front there
  // now, is queued to every left-mouse-down monitor.
  void click(Point at, ModifierFlags modifiers);
  // Drops the program's handlers while the rest of the desktop still stands.
  void clearMonitors() { monitors_.clear(); }

 private:
  using Handler = std::function<void(const Event&)>;
  struct Monitor {
    std::uint64_t mask;
    std::shared_ptr<Handler> handler;
  };

  VirtualTime& time_;
  const Model& model_;
  std::map<MonitorToken, Monitor> monitors_;
  MonitorToken nextToken_ = 1;
  Point pointer_;
};

}  // namespace dowsel::platform::sim
