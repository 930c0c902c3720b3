/*
 * Checks the order in which a notification center calls observers, and what happens when handlers
 * change the list of observers during a post. Handlers write to local variables of the test, which
 * are compared as soon as post returns, so the tests rely on handlers running inside post.
 */
#include "platform/notification_center.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dowsel::platform {
namespace {

TEST(NotificationCenter, CallsTheObserversOfTheNameInTheOrderTheyCame) {
  NotificationCenter center;
  std::vector<std::string> calls;
  center.addObserver("A", [&] { calls.push_back("first"); });
  center.addObserver("B", [&] { calls.push_back("other name"); });
  // Sits between the two observers that stay, so the test also shows that a removal keeps the
  // order of the rest.
  const auto removed = center.addObserver("A", [&] { calls.push_back("removed"); });
  center.addObserver("A", [&] { calls.push_back("second"); });
  center.removeObserver(removed);
  center.post("A");
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}

// Views come and go from inside handlers: one that an earlier observer of the same post removed (and freed)
// must not be called.
TEST(NotificationCenter, AnObserverRemovedDuringAPostIsNotCalled) {
  NotificationCenter center;
  std::vector<std::string> calls;
  auto view = std::make_unique<std::string>("view");
  // The first handler needs the token of an observer added after it, so it captures this empty
  // optional, which is filled before the post.
  std::optional<NotificationCenter::Token> viewToken;
  center.addObserver("Changed", [&] {
    calls.push_back("closer");
    center.removeObserver(*viewToken);
    view.reset();
  });
  // If this handler ran after the closer, it would dereference the view that was just freed.
  viewToken = center.addObserver("Changed", [&] { calls.push_back(*view); });
  center.post("Changed");
  EXPECT_EQ(calls, (std::vector<std::string>{"closer"}));
}

TEST(NotificationCenter, AnObserverMayRemoveItselfAndAddOthersWhileCalled) {
  NotificationCenter center;
  int calls = 0;
  int added = 0;
  std::optional<NotificationCenter::Token> self;
  self = center.addObserver("Changed", [&] {
    ++calls;
    center.removeObserver(*self);  // destroys nothing this call still uses
    center.addObserver("Changed", [&] { ++added; });
  });
  center.post("Changed");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(added, 0) << "an observer added during a post waits for the next one";
  // The first post left one added observer and removed the original, so this one raises added to 1
  // and leaves calls at 1.
  center.post("Changed");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(added, 1);
}

}  // namespace
}  // namespace dowsel::platform
