/*
 * Checks the host clock against the system clock, and its local time of day against known times in
 * several zones. ScopedTimeZone switches the zone of the whole process, and atUtc builds a moment
 * from UTC fields. The steps for one zone share a single clock, so an offset remembered from one
 * step would show up as a wrong answer in the next. The last test shares a clock between threads.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/host_clock.h"

namespace dowsel::platform::posix {
namespace {

// The time zone for one test; the old one is put back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // The old value is copied because setenv may invalidate the pointer getenv returned. tzset
    // then makes the C library take up the new zone.
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    // A variable that was not set before is removed again, not left behind as an empty string.
    old_ ? ::setenv("TZ", old_->c_str(), 1) : ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

// timegm reads the fields as UTC whatever zone is set; tm counts years from 1900 and months from
// 0.
TimePoint atUtc(int year, int month, int day, int hour, int minute, int second, int millis) {
  std::tm utc{};
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  utc.tm_mday = day;
  utc.tm_hour = hour;
  utc.tm_min = minute;
  utc.tm_sec = second;
  const auto seconds = static_cast<std::int64_t>(::timegm(&utc));
  // The extra 999 microseconds show that milliseconds are cut, not rounded: 23:59:59.999 must not
  // become midnight. Before 1970 the sum is negative: 23:59:58.250 on the last day of 1969 is
  // -2,000,000 + 250,999 = -1,749,001, which must round down to second -2, not towards zero to -1.
  return TimePoint::fromEpoch(Duration::microseconds(seconds * 1'000'000 + millis * 1000 + 999));
}

TEST(HostClock, NowIsTheWallClockInMicroseconds) {
  using namespace std::chrono;
  // The clock's reading must lie between two readings of the system clock; equal values pass,
  // since all three may fall in the same microsecond.
  const auto before = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  const auto now = HostClock().now().sinceEpoch().inMicroseconds();
  const auto after = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

// One clock walks through the times in order, as a running program would.
struct ZoneWalk {
  struct Step {
    TimePoint at;
    const char* expected;
  };
  const char* zone;
  std::vector<Step> steps;

  friend void PrintTo(const ZoneWalk& w, std::ostream* os) { *os << w.zone; }
};

class TimeOfDay : public ::testing::TestWithParam<ZoneWalk> {};

TEST_P(TimeOfDay, IsLocalTimeAcrossOffsetChanges) {
  // The zone is set before the clock is made and outlives it, because it is destroyed last.
  ScopedTimeZone zone(GetParam().zone);
  const HostClock clock;
  for (const auto& step : GetParam().steps) EXPECT_EQ(clock.timeOfDay(step.at), step.expected);
}

// The New York and St. John's walks cross the change and then step back before it, so an offset
// kept from the previous step fails. In St. John's 05:10 UTC is 01:40 at -3:30 and 05:30 UTC is
// 03:00 at -2:30, so one offset per UTC hour is not enough either.
INSTANTIATE_TEST_SUITE_P(Zones, TimeOfDay,
                         ::testing::Values(ZoneWalk{"UTC",
                                                    {{atUtc(2024, 5, 1, 0, 0, 0, 5), "00:00:00.005"},
                                                     {atUtc(2024, 5, 1, 23, 59, 59, 999), "23:59:59.999"},
                                                     {atUtc(1969, 12, 31, 23, 59, 58, 250), "23:59:58.250"}}},
                                           // Daylight saving begins at 07:00 UTC.
                                           ZoneWalk{"America/New_York",
                                                    {{atUtc(2024, 3, 10, 6, 59, 59, 999), "01:59:59.999"},
                                                     {atUtc(2024, 3, 10, 7, 0, 0, 0), "03:00:00.000"},
                                                     {atUtc(2024, 3, 10, 6, 30, 0, 0), "01:30:00.000"}}},
                                           // Daylight saving begins at 05:30 UTC, in the middle of a UTC hour.
                                           ZoneWalk{"America/St_Johns",
                                                    {{atUtc(2024, 3, 10, 5, 10, 0, 0), "01:40:00.000"},
                                                     {atUtc(2024, 3, 10, 5, 30, 0, 0), "03:00:00.000"},
                                                     {atUtc(2024, 3, 10, 5, 29, 59, 999), "01:59:59.999"}}},
                                           ZoneWalk{"Asia/Kolkata",
                                                    {{atUtc(2024, 5, 1, 20, 0, 0, 123), "01:30:00.123"}}}),
                         [](const auto& info) {
                           std::string name = info.param.zone;
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so America/New_York becomes America_New_York.
                           std::replace(name.begin(), name.end(), '/', '_');
                           return name;
                         });

TEST(HostClock, TimeOfDayIsSafeFromManyThreads) {
  ScopedTimeZone zone("Asia/Kolkata");
  const HostClock clock;
  const TimePoint a = atUtc(2024, 5, 1, 20, 0, 0, 0);
  const TimePoint b = atUtc(2024, 5, 2, 8, 15, 0, 0);
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2'000; ++i) {
        // Neighbouring threads start on different moments and each alternates, so the shared clock
        // is asked for both at once. At +5:30, 20:00 UTC reads 01:30 and 08:15 UTC reads 13:45.
        const bool first = (i + t) % 2 == 0;
        if (clock.timeOfDay(first ? a : b) != (first ? "01:30:00.000" : "13:45:00.000")) ++wrong;
      }
    });
  }
  // Joining first makes the count final, and keeps the clock alive for as long as a thread uses
  // it.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace dowsel::platform::posix
