#pragma once

#include <cmath>
#include <compare>
#include <cstdint>

namespace dowsel::platform {

// Whole microseconds, so that sums of decimal delays land exactly on the virtual clock.
class Duration {
 public:
  constexpr Duration() = default;
  static constexpr Duration microseconds(std::int64_t us) { return Duration(us); }
  static Duration seconds(double s) { return Duration(static_cast<std::int64_t>(std::llround(s * 1e6))); }

  constexpr std::int64_t inMicroseconds() const { return us_; }
  constexpr double inSeconds() const { return static_cast<double>(us_) / 1e6; }

  constexpr Duration operator+(Duration o) const { return Duration(us_ + o.us_); }
  constexpr Duration operator-(Duration o) const { return Duration(us_ - o.us_); }
  constexpr Duration operator*(std::int64_t k) const { return Duration(us_ * k); }
  constexpr auto operator<=>(const Duration&) const = default;

 private:
  constexpr explicit Duration(std::int64_t us) : us_(us) {}
  std::int64_t us_ = 0;
};

// A point on one of the bound clock's two scales, counted from that scale's epoch. The scales are told apart
// by type, so a time of day can never be subtracted from a monotonic time.
template <class Scale>
class BasicTime {
 public:
  constexpr BasicTime() = default;
  static constexpr BasicTime fromEpoch(Duration d) { return BasicTime(d); }

  constexpr Duration sinceEpoch() const { return d_; }
  constexpr BasicTime operator+(Duration o) const { return BasicTime(d_ + o); }
  constexpr BasicTime operator-(Duration o) const { return BasicTime(d_ - o); }
  constexpr Duration operator-(BasicTime o) const { return d_ - o.d_; }
  constexpr auto operator<=>(const BasicTime&) const = default;

 private:
  constexpr explicit BasicTime(Duration d) : d_(d) {}
  Duration d_;
};

// The time of day: what the log and the activity list show. It jumps when the clock is corrected.
using TimePoint = BasicTime<struct TimeOfDayScale>;
// A time on a clock that never jumps: every duration the program measures is between two of these.
using Instant = BasicTime<struct MonotonicScale>;

}  // namespace dowsel::platform
