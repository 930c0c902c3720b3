/*
 * Checks the record of recent decisions: its order, its limit of 200, the notification posted for
 * each new entry, and the shared instance that goes with a platform binding. The fixture gives
 * each test a notification center and an Activity of its own and counts the posts.
 */
#include "core/activity.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core_fixture.h"

namespace dowsel {

// Entries in test messages as their fields, not as bytes.
static void PrintTo(const Activity::Entry& e, std::ostream* os) {
  *os << "{at " << e.at.sinceEpoch().inMicroseconds() << "us, " << e.app << ", " << e.bundleID << ", " << e.cause
      << ", " << e.windowsLeft << " left, " << e.outcome << (e.quit ? ", quit}" : "}");
}

namespace {

// Builds the entry from n alone, so different numbers give unequal entries. entry(4) is at 4 s
// with 1 window left and quit true.
Activity::Entry entry(int n) {
  return Activity::Entry{platform::TimePoint::fromEpoch(platform::Duration::seconds(n)),
                         "App " + std::to_string(n),
                         "com.example." + std::to_string(n),
                         "red dot",
                         n % 3,
                         "quitting",
                         n % 2 == 0};
}

class ActivityTest : public ::testing::Test {
 protected:
  // Declared first, because the activity and the observer below are built from it.
  platform::NotificationCenter center;
  Activity activity{center};
  int posts = 0;
  platform::NotificationCenter::Token counter = center.addObserver(Activity::changed, [this] { ++posts; });
};

TEST_F(ActivityTest, KeepsTheNewest200NewestFirst) {
  // This records 201 entries, one over the limit: entry(0) drops out, index 0 holds entry(200) and
  // index 199 holds entry(1).
  for (int n = 0; n <= 200; ++n) activity.record(entry(n));
  ASSERT_EQ(activity.entries().size(), 200u);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(activity.entries()[i], entry(200 - i)) << "at index " << i;
  EXPECT_EQ(posts, 201);
}

TEST_F(ActivityTest, ObserverAlreadySeesTheNewEntry) {
  activity.record(entry(1));
  std::vector<Activity::Entry> seen;
  // The list is copied inside the callback, so it shows what an observer finds at the moment of
  // the post.
  center.addObserver(Activity::changed, [&] { seen = activity.entries(); });
  activity.record(entry(2));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen.front(), entry(2));
}

TEST(ActivityShared, BelongsToTheCurrentBinding) {
  std::vector<Activity::Entry> first;
  {
    coretest::BoundPlatform platform;
    int posts = 0;
    platform.notificationCenter.addObserver(Activity::changed, [&] { ++posts; });
    Activity::shared().record(entry(1));
    EXPECT_EQ(&Activity::shared(), &Activity::shared());
    EXPECT_EQ(Activity::shared().entries().size(), 1u);
    EXPECT_EQ(posts, 1);
  }
  // The first binding ended with the block above, so its entry must not show up here.
  coretest::BoundPlatform next;
  EXPECT_TRUE(Activity::shared().entries().empty());
}

}  // namespace
}  // namespace dowsel
