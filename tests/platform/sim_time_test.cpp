/*
 * Checks the simulated desktop's clock and main queue by comparing what ran, and at which
 * microsecond, with literal strings. Steps are queued first, then the test drives time itself:
 * with advanceTo and advanceBy or, once followRealTime is called, by moving a hand-held clock and
 * calling runDue. Queued work reports into a list in the fixture, so a wrong order and a wrong
 * time both show up in the same comparison. The other tests cover run loop timers, the conversion
 * between session time and followed time, and the text of the time of day.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "sim_fixture.h"

namespace dowsel::platform::sim::testing {
namespace {

class SimTimeTest : public SimTest {
 protected:
  MainQueue& queue() { return *desktop.platform().mainQueue; }
  // Records the step's name and the clock when it ran.
  std::function<void()> step(std::string name) {
    // The clock is read inside the closure, so the stamp is the time at which the step runs, not
    // the time it was queued. The name is captured by value because the parameter is gone by then.
    return [this, name] { ran.push_back(name + "@" + std::to_string(desktop.now().sinceEpoch().inMicroseconds())); };
  }
  std::vector<std::string> ran;
};

TEST_F(SimTimeTest, StepsRunInDueOrderFirstScheduledFirstOnTies) {
  queue().asyncAfter(Duration::seconds(2), step("late"));
  queue().async(step("now1"));
  queue().asyncAfter(Duration::seconds(1), [this] {
    // step() just builds a closure; the second pair of parentheses runs it here, inside the outer
    // step.
    step("one1")();
    queue().asyncAfter(Duration::seconds(0.5), step("added"));  // falls due before "late"
    queue().async(step("nowAgain"));                            // after "one2", scheduled earlier at 1 s
  });
  queue().asyncAfter(Duration::seconds(1), step("one2"));
  queue().async(step("now2"));
  EXPECT_TRUE(ran.empty()) << "nothing runs before the clock is driven";

  // Steps added while the clock is being driven belong to the same advance: "added" is due at 1 s
  // + 0.5 s = 1.5 s, which is within the target of 2 s.
  desktop.advanceTo(at(2));
  EXPECT_EQ(ran, (std::vector<std::string>{"now1@0", "now2@0", "one1@1000000", "one2@1000000", "nowAgain@1000000",
                                           "added@1500000", "late@2000000"}));
}

TEST_F(SimTimeTest, AdvanceIncludesTheTargetAndLeavesTheClockThere) {
  queue().asyncAfter(Duration::seconds(5), step("due"));
  // One microsecond short of the due time, so nothing may run yet; the advance by one microsecond
  // then lands exactly on 5000000.
  desktop.advanceTo(at(4.999999));
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(desktop.now(), at(4.999999));
  desktop.advanceBy(Duration::microseconds(1));
  EXPECT_EQ(ran, std::vector<std::string>{"due@5000000"});
  // The queue is empty by now, yet the clock must still go on to the target instead of stopping at
  // the last step.
  desktop.advanceTo(at(7));
  EXPECT_EQ(desktop.now(), at(7));
}

TEST_F(SimTimeTest, AStepOfTheTimeOfDayMovesNoDuration) {
  const Clock& clock = *desktop.platform().clock;
  queue().asyncAfter(Duration::seconds(2), step("due"));
  desktop.advanceTo(at(1));
  // At 1 s the clock reads 09:00:01, so an hour back gives 08:00:01, while uptime and the queued
  // step stay as they were.
  desktop.stepTimeOfDay(Duration::seconds(-3600));
  EXPECT_EQ(clock.timeOfDay(clock.now()), "08:00:01.000");
  EXPECT_EQ(clock.uptime(), at(1));
  desktop.advanceTo(at(2));
  EXPECT_EQ(ran, std::vector<std::string>{"due@2000000"}) << "neither late nor early";
  // Steps add up: 09:00:02 less one hour, plus two hours and half a second, is 10:00:02.500.
  desktop.stepTimeOfDay(Duration::seconds(7200.5));
  EXPECT_EQ(clock.timeOfDay(clock.now()), "10:00:02.500");
  EXPECT_EQ(desktop.now(), at(2));
}

// A clock a test moves by hand, standing for the wall clock a watched session follows.
class HandClock final : public Clock {
 public:
  TimePoint now() const override { return TimePoint::fromEpoch(up_.sinceEpoch()); }
  Instant uptime() const override { return up_; }
  std::string timeOfDay(TimePoint) const override { return ""; }
  void move(Duration d) { up_ = up_ + d; }

 private:
  // Far from the session's own time, so a desktop that took over this reading, instead of how far
  // it has moved, would fail the expectations.
  Instant up_ = Instant::fromEpoch(Duration::seconds(1000));
};

TEST_F(SimTimeTest, FollowingRealTimeTheQueueRunsWhatTheClockHasReached) {
  HandClock wall;
  int scheduled = 0;
  desktop.advanceTo(at(2));
  desktop.followRealTime(wall, [&] { ++scheduled; });
  EXPECT_EQ(desktop.now(), at(2)) << "the session's time goes on from where it was";
  queue().asyncAfter(Duration::seconds(1), step("later"));
  EXPECT_EQ(scheduled, 1);
  EXPECT_EQ(desktop.nextDue(), at(3));

  wall.move(Duration::seconds(0.5));
  desktop.runDue();
  EXPECT_TRUE(ran.empty());
  // The two moves make 1.1 s, so the session stands at 2 s + 1.1 s = 3.1 s, past the due time of 3
  // s. Under advanceTo the same step would be stamped with its due time.
  wall.move(Duration::seconds(0.6));
  desktop.runDue();
  EXPECT_EQ(ran, std::vector<std::string>{"later@3100000"}) << "a step sees the time it really runs at";
  EXPECT_EQ(desktop.nextDue(), std::nullopt);

  desktop.detachScheduled();
  queue().asyncAfter(Duration::seconds(1), step("detached"));
  EXPECT_EQ(scheduled, 1) << "whoever was told may be gone";
  // Queued at 3.1 s with a delay of 1 s, the step is due at 4.1 s, which this move just reaches.
  wall.move(Duration::seconds(1));
  desktop.runDue();
  EXPECT_EQ(ran.back(), "detached@4100000") << "the clock still follows real time";
}

// A transfer's completion hands its result to the main queue from the thread it arrives on, while the main
// thread runs what is due.
TEST_F(SimTimeTest, StepsQueuedFromOtherThreadsRunOnTheMainThreadEachThreadsInItsOrder) {
  constexpr int threads = 4;
  constexpr int stepsEach = 2000;
  HandClock wall;
  std::atomic<int> told{0};
  // The count is atomic so that it comes out right whichever thread makes the call.
  desktop.followRealTime(wall, [&] { told.fetch_add(1); });
  const std::thread::id mainThread = std::this_thread::get_id();
  std::vector<std::vector<int>> order(threads);
  // Not atomic, like the vectors in order: the steps that touch them are meant to run on the main
  // thread alone, and the senders do no more than queue them.
  int elsewhere = 0;
  std::atomic<int> finished{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < threads; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 0; i < stepsEach; ++i) {
        // t and i are copied because the loops move on before the step runs. The rest is held by
        // reference, so the queue has to be emptied before this function returns.
        const auto record = [&, t, i] {
          if (std::this_thread::get_id() != mainThread) ++elsewhere;
          order[t].push_back(i);
        };
        // Both calls make a step due at the current time, and the followed clock stands still
        // here, so steps queued in either way must keep one common order.
        if (i % 2 == 0) {
          queue().async(record);
        } else {
          queue().asyncAfter(Duration(), record);
        }
      }
      finished.fetch_add(1);
    });
  }
  while (finished.load() < threads) desktop.runDue();
  for (std::thread& sender : senders) sender.join();
  // A sender may queue its last steps after the loop's final pass has looked at the queue, so
  // another pass is needed once the threads are joined.
  desktop.runDue();

  EXPECT_EQ(elsewhere, 0);
  EXPECT_EQ(told.load(), threads * stepsEach);
  std::vector<int> expected(stepsEach);
  for (int i = 0; i < stepsEach; ++i) expected[i] = i;
  for (int t = 0; t < threads; ++t) EXPECT_EQ(order[t], expected) << "thread " << t;
}

TEST_F(SimTimeTest, FollowingRealTimeFasterTheClockRunsThatManyTimesAsFast) {
  // Four times as fast, 0.6 s of the followed clock takes the session from 2 s to 4.4 s; 4 s is
  // then past and the wait is zero. At triple speed the 2 s left take 0.6666… s, rounded up to
  // 0.666667. At half speed 1.75 s are left after 0.5 s, which take 3.5 s.
  const struct {
    double speed;
    double wall;       // the followed clock moves this far
    double now;        // the session's clock then, from 2 s
    double untilFour;  // what the followed clock must still run until the session's 4 s, rounded up (a timer
                       // armed for it never fires early)
  } cases[] = {
      {1, 0.5, 2.5, 1.5}, {4, 0.25, 3, 0.25},  {4, 0.5, 4, 0},
      {4, 0.6, 4.4, 0},   {3, 0, 2, 0.666667}, {0.5, 0.5, 2.25, 3.5},
  };
  for (const auto& c : cases) {
    // A fresh desktop per case, so that the session time and speed of one case do not carry over
    // into the next.
    TempHome caseHome;
    Desktop watched(caseHome.path());
    HandClock wall;
    watched.advanceTo(at(2));
    watched.followRealTime(
        wall, [] {}, c.speed);
    wall.move(Duration::seconds(c.wall));
    EXPECT_EQ(watched.now(), at(c.now)) << c.speed << " " << c.wall;
    EXPECT_EQ(watched.realTimeUntil(at(4)), Duration::seconds(c.untilFour)) << c.speed << " " << c.wall;
  }
}

TEST_F(SimTimeTest, WithoutRealTimeTheTimeUntilIsThePlainDifference) {
  desktop.advanceTo(at(1));
  EXPECT_EQ(desktop.realTimeUntil(at(3.5)), Duration::seconds(2.5));
  // A time already past gives zero, not a negative duration.
  EXPECT_EQ(desktop.realTimeUntil(at(0.5)), Duration());
}

TEST_F(SimTimeTest, TimerTicksUntilInvalidatedFromItsOwnTick) {
  int ticks = 0;
  // Declared before it is assigned because the callback has to name it. The first tick comes when
  // the clock is driven below, by which time the pointer is set.
  std::unique_ptr<Timer> timer;
  timer = desktop.platform().runLoop->scheduledTimer(Duration::seconds(1), [&] {
    if (++ticks == 4) timer->invalidate();
  });
  // Ticks fall at 1, 2 and 3 s. The one at 4 s invalidates the timer from inside its own callback,
  // and the advance to 10 s must add no more.
  desktop.advanceTo(at(3.5));
  EXPECT_EQ(ticks, 3);
  desktop.advanceTo(at(10));
  EXPECT_EQ(ticks, 4);
}

TEST_F(SimTimeTest, DroppingATimerStopsIt) {
  int ticks = 0;
  auto timer = desktop.platform().runLoop->scheduledTimer(Duration::seconds(1), [&] { ++ticks; });
  desktop.advanceTo(at(1));
  // Destroying the timer is enough to cancel it, without a call to invalidate: the ticks due from
  // 2 s to 5 s do not come.
  timer.reset();
  desktop.advanceTo(at(5));
  EXPECT_EQ(ticks, 1);
}

TEST_F(SimTimeTest, TimeOfDayStartsAtNineAndWraps) {
  // Milliseconds are cut, not rounded: 1999 µs shows .001. The cut goes downwards before zero too,
  // so -1 µs shows 08:59:59.999. Fifteen hours after nine is midnight, and a full day leads back
  // to nine.
  const struct {
    std::int64_t us;
    const char* text;
  } cases[] = {
      {0, "09:00:00.000"},
      {1999, "09:00:00.001"},
      {27'300'000, "09:00:27.300"},
      {15LL * 3600 * 1'000'000, "00:00:00.000"},
      {24LL * 3600 * 1'000'000 + 1'500'000, "09:00:01.500"},
      {-1, "08:59:59.999"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(desktop.platform().clock->timeOfDay(TimePoint::fromEpoch(Duration::microseconds(c.us))), c.text) << c.us;
  }
}

}  // namespace
}  // namespace dowsel::platform::sim::testing
