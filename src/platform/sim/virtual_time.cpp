/*
 * Keeps the session's time and runs its queued steps. scheduleAt() puts steps into a map sorted by
 * due time, and advanceTo() takes them out one at a time, moving the stored clock forward as it
 * goes. After followRealTime(), uptime() is worked out from the followed clock instead, and
 * advanceTo() must still be called to run what has fallen due. The queue and the callback have
 * separate mutexes, so the callback can look at the queue.
 */
#include "platform/sim/virtual_time.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace dowsel::platform::sim {
namespace {
constexpr std::int64_t msPerDay = 24LL * 60 * 60 * 1000;
constexpr std::int64_t sessionStartMs = 9LL * 60 * 60 * 1000;
}  // namespace

// Following real time, the time of day moves with the uptime between steps too, as a clock on the wall does.
TimePoint VirtualTime::now() const {
  return TimePoint::fromEpoch(uptime().sinceEpoch() +
                              Duration::microseconds(timeOfDayOffsetUs_.load(std::memory_order_relaxed)));
}

Instant VirtualTime::uptime() const {
  if (realClock_) {
    const double elapsedUs = static_cast<double>((realClock_->uptime() - realStart_).inMicroseconds());
    // At speed 2, 3 s on the followed clock add 6 s to the session.
    return sessionStart_ + Duration::microseconds(std::llround(elapsedUs * speed_));
  }
  return Instant::fromEpoch(Duration::microseconds(nowUs_.load(std::memory_order_relaxed)));
}

void VirtualTime::followRealTime(const Clock& clock, std::function<void()> scheduled, double speed) {
  // Read before the fields below change, because uptime() depends on them; the session's time then
  // carries on from where it stood.
  sessionStart_ = uptime();
  realStart_ = clock.uptime();
  realClock_ = &clock;
  speed_ = speed;
  const std::lock_guard lock(onScheduledMutex_);
  onScheduled_ = std::move(scheduled);
}

void VirtualTime::detachScheduled() {
  // scheduleAt() calls the callback under this mutex, so taking it waits for a call running on
  // another thread.
  const std::lock_guard lock(onScheduledMutex_);
  onScheduled_ = nullptr;
}

Duration VirtualTime::realTimeUntil(Instant t) const { return realTimeFor(t - uptime()); }

Duration VirtualTime::realTimeFor(Duration d) const {
  if (d <= Duration()) return Duration();
  // Rounding up keeps a wait from ending early: 5 µs at speed 2 gives 3 µs, not 2.
  return Duration::microseconds(static_cast<std::int64_t>(std::ceil(static_cast<double>(d.inMicroseconds()) / speed_)));
}

std::optional<Instant> VirtualTime::nextDue() const {
  const std::lock_guard lock(stepsMutex_);
  if (steps_.empty()) return std::nullopt;
  return Instant::fromEpoch(Duration::microseconds(steps_.begin()->first.first));
}

void VirtualTime::stepTimeOfDay(Duration d) { timeOfDayOffsetUs_.fetch_add(d.inMicroseconds()); }

std::string VirtualTime::timeOfDay(TimePoint t) const {
  const std::int64_t us = t.sinceEpoch().inMicroseconds();
  // Floor division, so times before the session start still read as the previous milliseconds.
  const std::int64_t ms = us / 1000 - (us % 1000 < 0 ? 1 : 0);
  // The remainder can be negative: ten hours before the start it is -1 h, and adding a day gives
  // 23:00:00.000.
  const std::int64_t ofDay = ((sessionStartMs + ms) % msPerDay + msPerDay) % msPerDay;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", static_cast<int>(ofDay / 3'600'000),
                static_cast<int>(ofDay / 60'000 % 60), static_cast<int>(ofDay / 1000 % 60),
                static_cast<int>(ofDay % 1000));
  return text;
}

void VirtualTime::async(std::function<void()> step) { scheduleAt(uptime(), std::move(step)); }

void VirtualTime::asyncAfter(Duration delay, std::function<void()> step) {
  // A negative delay counts as zero.
  scheduleAt(uptime() + std::max(delay, Duration()), std::move(step));
}

void VirtualTime::scheduleAt(Instant due, std::function<void()> step) {
  {
    const std::lock_guard lock(stepsMutex_);
    steps_.emplace(std::pair(due.sinceEpoch().inMicroseconds(), scheduled_++), std::move(step));
  }
  // Taken after stepsMutex_ is released, so the callback may call nextDue() or queue a step
  // without deadlock.
  const std::lock_guard lock(onScheduledMutex_);
  if (onScheduled_) onScheduled_();
}

void VirtualTime::advanceTo(Instant t) {
  const std::int64_t target = t.sinceEpoch().inMicroseconds();
  for (;;) {
    std::function<void()> step;
    {
      const std::lock_guard lock(stepsMutex_);
      if (steps_.empty()) break;
      auto first = steps_.begin();
      const std::int64_t due = first->first.first;
      // The clock is read again each round, as a step may have called jump(): with a target of 100
      // ms and a jump to 250 ms, steps due up to 250 ms run as well.
      if (due > std::max(target, nowUs_.load())) break;
      // Moved out and erased under the lock but run without it, since a step may queue others.
      step = std::move(first->second);
      steps_.erase(first);
      // An overdue step runs without turning the clock back.
      if (due > nowUs_.load()) nowUs_.store(due);
    }
    step();
  }
  if (target > nowUs_.load()) nowUs_.store(target);
}

void VirtualTime::jump(Duration d) {
  if (realClock_) {
    std::this_thread::sleep_for(std::chrono::microseconds(realTimeFor(d).inMicroseconds()));
    return;
  }
  nowUs_.fetch_add(std::max(d, Duration()).inMicroseconds());
}

void VirtualTime::clear() {
  // Dropping a step may schedule another (a destructor that cleans up); drop those too.
  for (;;) {
    // Outlives the lock below, so the steps are destroyed with the mutex free and their
    // destructors can call scheduleAt().
    decltype(steps_) dropped;
    {
      const std::lock_guard lock(stepsMutex_);
      if (steps_.empty()) return;
      dropped.swap(steps_);
    }
  }
}

}  // namespace dowsel::platform::sim
