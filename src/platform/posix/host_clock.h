#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace dowsel::platform::posix {

// The system's wall clock, counted from the Unix epoch in whole microseconds, and the boot-time clock for
// durations: it never jumps, and it goes on while the machine sleeps, so a click made before a sleep has
// expired after the wake.
class HostClock final : public Clock {
 public:
  TimePoint now() const override;
  Instant uptime() const override;
  std::string timeOfDay(TimePoint t) const override;

 private:
  // The local time zone's offset from UTC, kept for one UTC quarter hour at a time, so that formatting a
  // time rarely consults the time-zone database. Offsets change only on UTC quarter hours: on the hour in
  // most zones, on the half hour in Newfoundland. Both halves in one atomic word: the quarter hour since
  // the epoch in the high 32 bits, the offset in seconds in the low 32.
  std::int32_t utcOffsetSeconds(std::int64_t secondsSinceEpoch) const;
  mutable std::atomic<std::uint64_t> cachedOffset_{noCachedQuarter};
  static constexpr std::uint64_t noCachedQuarter = std::uint64_t{0x80000000} << 32;
};

}  // namespace dowsel::platform::posix
