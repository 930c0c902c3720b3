/*
 * Checks how accessibility notifications travel from a simulated event to an observer's callback.
 * An event on the desktop picks its recipients at once, but the callback runs later, when runDue
 * drains the main queue and the observer's run-loop source is still attached. The fixture
 * registers one observer for app 501 and passes itself as the context, through which the static
 * callback finds the list to append to. Tests therefore make events, call runDue, then compare the
 * names received, clearing the list first where setup has already queued something.
 */
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace dowsel::platform::sim::testing {
namespace {

constexpr ProcessId pid = 501;

struct Delivery {
  std::string notification;
  Element element;
  void* context;
};

// One observer of app 501 registered for the app notifications, recording what it receives.
class SimNotificationsTest : public SimTest {
 protected:
  SimNotificationsTest() {
    desktop.addApplication(appSpec(pid, "Notes"));
    observer = std::move(ax().createObserver(pid, &SimNotificationsTest::callback).observer);
    // Both are registered on the application element, so they cover windows opened later;
    // notifications about a single window need registerWindow as well.
    for (const char* name : {"AXWindowCreated", "AXFocusedWindowChanged"}) {
      observer->addNotification(app(pid), name, this);
    }
    // Registering is not enough: without an attached source the callback would not run and the
    // tests would see an empty list.
    desktop.platform().runLoop->addSource(observer->runLoopSource());
  }

  static void callback(Observer&, const Element& element, const std::string& notification, void* context) {
    // The context must be a live fixture. It is stored with the delivery too, so that a test can
    // check it arrives unchanged.
    static_cast<SimNotificationsTest*>(context)->received.push_back({notification, element, context});
  }

  // Registrations belong to one element, so call this for each window whose events a test expects,
  // while that window is still open.
  void registerWindow(const Element& window) {
    for (const char* name : {"AXUIElementDestroyed", "AXWindowMoved", "AXWindowResized"}) {
      EXPECT_EQ(observer->addNotification(window, name, this), axerror::success);
    }
  }
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& d : received) result.push_back(d.notification);
    return result;
  }

  std::unique_ptr<Observer> observer;
  std::vector<Delivery> received;
};

TEST_F(SimNotificationsTest, OpeningAWindowAnnouncesItOnTheMainQueue) {
  desktop.openWindow(windowSpec("w", pid));
  EXPECT_TRUE(received.empty()) << "delivered on the main queue, not during the event";
  desktop.runDue();
  ASSERT_EQ(names(), (std::vector<std::string>{"AXWindowCreated", "AXFocusedWindowChanged"}));
  EXPECT_TRUE(elementsEqual(received[0].element, windowOf(pid)));
  EXPECT_EQ(received[0].context, this);

  WindowSpec silent = windowSpec("s", pid);
  silent.silent = true;
  desktop.openWindow(silent);
  desktop.runDue();
  // Still the two deliveries of the first window: a silent window announces neither its creation
  // nor the change of focus.
  EXPECT_EQ(received.size(), 2u);
}

TEST_F(SimNotificationsTest, WindowEventsReachTheirRegistrations) {
  desktop.openWindow(windowSpec("back", pid));
  desktop.openWindow(windowSpec("front", pid));
  // A new window opens in front, so "front", opened last, has index 0 and "back" has index 1.
  const Element back = windowOf(pid, 1);
  const Element front = windowOf(pid, 0);
  registerWindow(back);
  registerWindow(front);
  desktop.runDue();
  // Opening the windows queued notifications of its own; they are delivered and dropped so that
  // the list below starts with the move.
  received.clear();

  desktop.moveWindow("front", {10, 10});
  desktop.resizeWindow("front", {300, 300});
  desktop.addSheet("front");
  desktop.removeSheet("front");
  desktop.closeWindow("front");
  desktop.closeWindow("back");
  desktop.runDue();
  // Adding and removing the sheet leaves no entry under these registrations. Closing "front" gives
  // two, its destruction and then the focus passing to "back"; closing "back" gives just its
  // destruction, as the app has no window left to focus.
  EXPECT_EQ(names(), (std::vector<std::string>{"AXWindowMoved", "AXWindowResized", "AXUIElementDestroyed",
                                               "AXFocusedWindowChanged", "AXUIElementDestroyed"}));
  EXPECT_TRUE(elementsEqual(received[2].element, front));
  EXPECT_TRUE(elementsEqual(received[3].element, back)) << "focus moves to the remaining window";
}

TEST_F(SimNotificationsTest, AnAppThatQuitsPostsNothing) {
  desktop.openWindow(windowSpec("w", pid));
  // Registered for its destruction, the window would show up in the list if quitting were treated
  // like closing it.
  registerWindow(windowOf(pid));
  desktop.runDue();
  received.clear();
  desktop.quitApplication(pid);
  desktop.runDue();
  EXPECT_TRUE(received.empty());
}

TEST_F(SimNotificationsTest, DeliveredOnlyWhileTheSourceIsAttached) {
  desktop.platform().runLoop->removeSource(observer->runLoopSource());
  desktop.openWindow(windowSpec("detached", pid));
  desktop.runDue();
  EXPECT_TRUE(received.empty());

  desktop.platform().runLoop->addSource(observer->runLoopSource());
  desktop.openWindow(windowSpec("queuedThenDetached", pid));
  // The source was attached when the window opened and is gone before runDue, so this shows that
  // attachment is checked at delivery and not just at the event.
  desktop.platform().runLoop->removeSource(observer->runLoopSource());
  desktop.runDue();
  EXPECT_TRUE(received.empty()) << "detached before delivery";

  desktop.openWindow(windowSpec("queuedThenReleased", pid));
  // Allowed here because the source was detached above. The notification queued for the observer
  // is then dropped instead of ending the session.
  observer.reset();
  desktop.runDue();
  EXPECT_TRUE(received.empty()) << "detached, then released before delivery";
}

// The run loop keeps an attached source, and with it the observer, alive: released without being
// detached, the observer would still call back with its context, which is what no program may allow.
TEST_F(SimNotificationsTest, AReleasedObserverWhoseSourceIsStillAttachedStopsTheSession) {
  // This style runs the binary again for the child, which goes through the test from its start,
  // instead of continuing from a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  desktop.openWindow(windowSpec("w", pid));
  // The statement runs in the child process, so this process keeps its observer. The window opened
  // above has already queued its notifications, and "AXWindowCreated" is the first to be
  // delivered, which is why the expected message names it.
  EXPECT_DEATH(
      {
        observer.reset();
        desktop.runDue();
      },
      "\"AXWindowCreated\" reached an accessibility observer that was released with its run-loop source still "
      "attached");
}

TEST_F(SimNotificationsTest, RecipientsAreThoseRegisteredWhenTheEventHappens) {
  desktop.openWindow(windowSpec("w", pid));
  auto late = std::move(ax().createObserver(pid, &SimNotificationsTest::callback).observer);
  // The callback dereferences its context, so null works here just because this observer must
  // receive nothing: it registers after the window opened, though before the delivery.
  late->addNotification(app(pid), "AXWindowCreated", nullptr);
  desktop.platform().runLoop->addSource(late->runLoopSource());
  desktop.runDue();
  EXPECT_EQ(names(), (std::vector<std::string>{"AXWindowCreated", "AXFocusedWindowChanged"}))
      << "only the observer registered before the window opened";
}

TEST_F(SimNotificationsTest, CreationAndRegistrationFailures) {
  EXPECT_EQ(ax().createObserver(999, &SimNotificationsTest::callback).error, axerror::illegalArgument);
  AppSpec stubborn = appSpec(502, "Stubborn");
  stubborn.observerFails = true;
  desktop.addApplication(stubborn);
  const ObserverCreation failed = ax().createObserver(502, &SimNotificationsTest::callback);
  EXPECT_EQ(failed.error, axerror::failure);
  EXPECT_FALSE(failed.observer);

  WindowSpec unobserved = windowSpec("u", pid);
  unobserved.unobserved = true;
  desktop.openWindow(unobserved);
  desktop.openWindow(windowSpec("gone", pid));
  const Element gone = windowOf(pid);
  desktop.closeWindow("gone");
  // "gone" was in front and has closed, so windowOf now yields "u", the window that refuses
  // observers. An element of a closed window fails with a different error, checked next.
  EXPECT_EQ(observer->addNotification(windowOf(pid), "AXUIElementDestroyed", this), axerror::failure);
  EXPECT_EQ(observer->addNotification(gone, "AXUIElementDestroyed", this), axerror::invalidUIElement);
  // The fixture's constructor made this same registration. Which error a duplicate gives is left
  // open; it must just not be success.
  EXPECT_NE(observer->addNotification(app(pid), "AXWindowCreated", this), axerror::success) << "already registered";
}

}  // namespace
}  // namespace dowsel::platform::sim::testing
