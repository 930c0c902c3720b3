/*
 * Reads the wall clock and the boot-time clock in microseconds, and formats a time point as local
 * time of day. Formatting splits off the seconds, adds the zone's offset for that moment and takes
 * the remainder within a day. The offset comes from a one-entry cache in an atomic word, which
 * const calls may update without a lock.
 */
#include "platform/posix/host_clock.h"

#include <time.h>

#include <chrono>
#include <ctime>

namespace dowsel::platform::posix {
namespace {

constexpr std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
  // Plain division rounds toward zero; one is taken off when the signs differ and a remainder is
  // left. So -1 / 900 gives -1, not 0, and the second before the epoch falls in the quarter hour
  // before it.
  return a / b - (a % b != 0 && (a < 0) != (b < 0));
}
constexpr std::int64_t floorModulo(std::int64_t a, std::int64_t b) { return a - floorDivide(a, b) * b; }

void putTwoDigits(char* out, std::int64_t value) {
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

TimePoint HostClock::now() const {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return TimePoint::fromEpoch(
      Duration::microseconds(std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count()));
}

Instant HostClock::uptime() const {
  timespec t{};
  ::clock_gettime(CLOCK_BOOTTIME, &t);
  return Instant::fromEpoch(Duration::microseconds(std::int64_t{t.tv_sec} * 1'000'000 + t.tv_nsec / 1000));
}

std::int32_t HostClock::utcOffsetSeconds(std::int64_t secondsSinceEpoch) const {
  const auto quarter = static_cast<std::uint32_t>(static_cast<std::int32_t>(floorDivide(secondsSinceEpoch, 900)));
  // Relaxed order is enough: quarter and offset travel in the same word, so a reader never pairs
  // one with another's offset.
  const std::uint64_t cached = cachedOffset_.load(std::memory_order_relaxed);
  if (cached >> 32 == quarter) return static_cast<std::int32_t>(static_cast<std::uint32_t>(cached));

  const auto seconds = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm local{};
  const std::int32_t offset = ::localtime_r(&seconds, &local) ? static_cast<std::int32_t>(local.tm_gmtoff) : 0;
  // The offset goes through uint32_t first: a negative one such as -18000 would otherwise be
  // sign-extended and overwrite the quarter in the high half.
  cachedOffset_.store(std::uint64_t{quarter} << 32 | static_cast<std::uint32_t>(offset), std::memory_order_relaxed);
  return offset;
}

std::string HostClock::timeOfDay(TimePoint t) const {
  const std::int64_t micros = t.sinceEpoch().inMicroseconds();
  const std::int64_t seconds = floorDivide(micros, 1'000'000);
  const std::int64_t millis = floorModulo(micros, 1'000'000) / 1000;
  const std::int64_t secondOfDay = floorModulo(seconds + utcOffsetSeconds(seconds), 86'400);

  std::string text = "00:00:00.000";
  putTwoDigits(&text[0], secondOfDay / 3600);
  putTwoDigits(&text[3], secondOfDay / 60 % 60);
  putTwoDigits(&text[6], secondOfDay % 60);
  text[9] = static_cast<char>('0' + millis / 100);
  putTwoDigits(&text[10], millis % 100);
  return text;
}

}  // namespace dowsel::platform::posix
