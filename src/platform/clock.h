#pragma once

#include <string>

#include "platform/time.h"

namespace dowsel::platform {

// The time of day, and a clock for durations that a correction of the time of day does not move.
// Nothing in the program reads the system clock directly.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
  virtual Instant uptime() const = 0;
  // "HH:mm:ss.SSS", 24-hour local time. Safe to call from any thread.
  virtual std::string timeOfDay(TimePoint t) const = 0;
};

}  // namespace dowsel::platform
