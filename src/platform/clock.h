#pragma once

#include <string>

#include "platform/time.h"

namespace dowsel::platform {

// The time of day. Nothing in the program reads the system clock directly.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
  // "HH:mm:ss.SSS", 24-hour local time. Safe to call from any thread.
  virtual std::string timeOfDay(TimePoint t) const = 0;
};

}  // namespace dowsel::platform
