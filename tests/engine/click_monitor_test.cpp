/*
 * Runs ClickMonitor against a fake event source, so that presses, refusals and a missing pointer
 * can be staged by hand. A test calls start(), which puts a handler into FakeEvents; press() then
 * calls that handler, and what reaches onClick piles up in clicks. The fixture sets onClick before
 * the test body runs, so start() is the one step a test must take before pressing.
 */
#include "engine/click_monitor.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

namespace dowsel {
namespace {

using platform::Point;

// Global monitors the test fires by hand, and a pointer it places.
class FakeEvents final : public platform::Events {
 public:
  std::optional<platform::MonitorToken> addGlobalMonitorForEventsMatchingMask(
      std::uint64_t mask, std::function<void(const platform::Event&)> handler) override {
    // Recorded before the refusal check, so a refused request leaves its mask here too.
    masks.push_back(mask);
    if (refuse) return std::nullopt;
    handlers.emplace(nextToken, std::move(handler));
    return nextToken++;
  }
  void removeMonitor(platform::MonitorToken token) override { handlers.erase(token); }
  std::optional<Point> currentPointerLocation() override { return pointer; }

  void press(platform::ModifierFlags modifiers, std::optional<platform::WindowID> window = std::nullopt) {
    // The event's own location, {1, 1}, differs from the pointer's {300, 40}, so a test can tell
    // which of the two was reported.
    for (auto& [token, handler] : handlers) handler(platform::Event{modifiers, {1, 1}, window});
  }

  bool refuse = false;
  std::vector<std::uint64_t> masks;
  std::map<platform::MonitorToken, std::function<void(const platform::Event&)>> handlers;
  platform::MonitorToken nextToken = 1;
  std::optional<Point> pointer = Point{300, 40};
};

struct Click {
  Point at;
  platform::ModifierFlags modifiers;
  std::optional<platform::WindowID> pressedOn;
};

class ClickMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    monitor.onClick = [this](Point at, platform::ModifierFlags modifiers, std::optional<platform::WindowID> pressedOn) {
      clicks.push_back({at, modifiers, pressedOn});
    };
  }

  FakeEvents events;
  // Declared after events because members are destroyed in reverse order: the monitor still has a
  // live event source to unregister from.
  ClickMonitor monitor{&events};
  std::vector<Click> clicks;
};

TEST_F(ClickMonitorTest, ReportsThePointerNotTheEventsOwnLocation) {
  monitor.start();
  EXPECT_EQ(events.masks, std::vector<std::uint64_t>{2});
  events.press(platform::modifier::shift);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].at, (Point{300, 40}));
  EXPECT_EQ(clicks[0].modifiers, platform::modifier::shift);
  EXPECT_EQ(clicks[0].pressedOn, std::nullopt);
}

// The window the press was made on comes from the event itself: by the time the handler runs, what is under
// the pointer may have changed.
TEST_F(ClickMonitorTest, PassesOnTheWindowTheEventNames) {
  monitor.start();
  events.press(0, 42);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].pressedOn, 42u);
}

TEST_F(ClickMonitorTest, DropsAClickWithoutAPointerLocation) {
  monitor.start();
  events.pointer.reset();
  events.press(0);
  EXPECT_TRUE(clicks.empty());
}

TEST_F(ClickMonitorTest, DropsClicksWhileNoOneListens) {
  monitor.start();
  monitor.onClick = nullptr;
  events.press(0);
  EXPECT_TRUE(clicks.empty());
}

TEST_F(ClickMonitorTest, StopAndDestructionRemoveTheMonitor) {
  monitor.start();
  monitor.stop();
  EXPECT_TRUE(events.handlers.empty());
  monitor.stop();  // nothing installed: nothing to remove

  {
    // Never stopped by hand: leaving the scope must remove its handler.
    ClickMonitor shortLived(&events);
    shortLived.start();
    EXPECT_EQ(events.handlers.size(), 1u);
  }
  EXPECT_TRUE(events.handlers.empty());
}

TEST_F(ClickMonitorTest, AMonitorThePlatformRefusesReportsNothing) {
  events.refuse = true;
  monitor.start();
  monitor.stop();
  // The refusal stored no handler, so this press reaches nobody; stop() before it had no token to
  // give back.
  events.press(0);
  EXPECT_TRUE(clicks.empty());
}

TEST(ClickMonitorWithoutEvents, StartsAndStopsQuietly) {
  ClickMonitor monitor(nullptr);
  monitor.start();
  monitor.stop();
}

}  // namespace
}  // namespace dowsel
