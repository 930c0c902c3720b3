#pragma once

#include <functional>
#include <optional>

#include "platform/events.h"
#include "platform/geometry.h"

namespace dowsel {

// Reports every left mouse-down anywhere on the screen, with the pointer position in the
// accessibility coordinate space, the modifier flags held and the window the press was made on, if the
// event names it.
class ClickMonitor {
 public:
  using Callback = std::function<void(platform::Point at, platform::ModifierFlags modifiers,
                                      std::optional<platform::WindowID> pressedOn)>;

  explicit ClickMonitor(platform::Events* events);
  ~ClickMonitor();  // removes the monitor, so no event reaches a destroyed ClickMonitor
  ClickMonitor(const ClickMonitor&) = delete;
  ClickMonitor& operator=(const ClickMonitor&) = delete;

  // Installs the global monitor; without one no click is ever reported.
  void start();
  void stop();

  Callback onClick;

 private:
  void handle(const platform::Event& event) const;

  platform::Events* events_;
  std::optional<platform::MonitorToken> monitor_;
};

}  // namespace dowsel
