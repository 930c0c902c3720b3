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

// A point on the bound clock, counted from that clock's epoch.
class TimePoint {
 public:
  constexpr TimePoint() = default;
  static constexpr TimePoint fromEpoch(Duration d) { return TimePoint(d); }

  constexpr Duration sinceEpoch() const { return d_; }
  constexpr TimePoint operator+(Duration o) const { return TimePoint(d_ + o); }
  constexpr TimePoint operator-(Duration o) const { return TimePoint(d_ - o); }
  constexpr Duration operator-(TimePoint o) const { return d_ - o.d_; }
  constexpr auto operator<=>(const TimePoint&) const = default;

 private:
  constexpr explicit TimePoint(Duration d) : d_(d) {}
  Duration d_;
};

}  // namespace dowsel::platform
