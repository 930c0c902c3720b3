/*
 * Turns a time into HH:MM:SS.mmm by integer division of microseconds since the epoch, without a
 * time zone, so expected text is the same everywhere.
 */
#include "core_fixture.h"

#include <cstdio>

namespace dowsel::coretest {

std::string FixedClock::timeOfDay(platform::TimePoint t) const {
  const auto micros = t.sinceEpoch().inMicroseconds() % (86'400LL * 1'000'000);
  const auto seconds = micros / 1'000'000;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", seconds / 3600, seconds / 60 % 60, seconds % 60,
                micros / 1000 % 1000);
  return text;
}

}  // namespace dowsel::coretest
