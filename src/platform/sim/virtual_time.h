#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "platform/main_queue.h"

namespace dowsel::platform::sim {

// The session's clock and its main queue. Time moves only through advanceTo and jump; the time of day
// also through stepTimeOfDay. Both scales start at 0 when the session does. Steps may be queued from any thread
// (a transfer's completion hands over from its own); everything else belongs to the main thread.
class VirtualTime final : public Clock, public MainQueue {
 public:
  TimePoint now() const override;
  Instant uptime() const override;
  // The session starts at 09:00:00.000 and the day wraps after 24 hours.
  std::string timeOfDay(TimePoint t) const override;

  void async(std::function<void()> step) override;
  void asyncAfter(Duration delay, std::function<void()> step) override;
  void scheduleAt(Instant due, std::function<void()> step);

  // Runs, in due order, everything due up to and including t (or up to a later clock, when a
  // blocked call moved it past t), then leaves the clock at the later of the two.
  void advanceTo(Instant t);
  // A call that blocked: the clock moves at once; what fell due meanwhile runs after the current step.
  void jump(Duration d);
  // The time of day is corrected by d (either way); durations go on undisturbed.
  void stepTimeOfDay(Duration d);

  // Real time, for a session people watch: from now on the clock is `clock`'s uptime (counted from this
  // moment) run `speed` times as fast, a call that blocks really blocks, and `scheduled` is told whenever a
  // step is queued, so that an event loop can run the steps as they fall due (advanceTo(uptime())). Called
  // before any other thread queues a step; `scheduled` is told on the thread that queued it.
  void followRealTime(const Clock& clock, std::function<void()> scheduled, double speed);
  // `scheduled` is told no more, and is not running on any thread once this returns: its owner may go. The
  // clock goes on following real time.
  void detachScheduled();
  // When the first queued step falls due; none when nothing is queued.
  std::optional<Instant> nextDue() const;
  // The time `clock` must run for uptime() to reach t, rounded up; zero once it has.
  Duration realTimeUntil(Instant t) const;
  // Drops every queued step, so their captures go while the rest of the desktop still stands.
  void clear();

 private:
  Duration realTimeFor(Duration d) const;

  // Read by the log's thread when it stamps lines.
  std::atomic<std::int64_t> nowUs_{0};
  std::atomic<std::int64_t> timeOfDayOffsetUs_{0};
  const Clock* realClock_ = nullptr;
  Instant realStart_;     // the followed clock's uptime when following began
  Instant sessionStart_;  // this clock's uptime then
  double speed_ = 1;
  // Recursive: whoever is told may queue a step of its own.
  std::recursive_mutex onScheduledMutex_;
  std::function<void()> onScheduled_;  // guarded by onScheduledMutex_
  mutable std::mutex stepsMutex_;
  // Keyed by (due, order of scheduling): first scheduled runs first on ties.
  std::map<std::pair<std::int64_t, std::uint64_t>, std::function<void()>> steps_;  // guarded by stepsMutex_
  std::uint64_t scheduled_ = 0;                                                    // guarded by stepsMutex_
};

}  // namespace dowsel::platform::sim
