/*
 * Checks the simulated desktop as a program sees it: running apps, window order, presses, the
 * login item and the console. Tests set the scene through calls on desktop and read the outcome
 * through the interfaces of its platform. State changes at once, but notifications and presses are
 * queued and reach their observers only when runDue() or advanceTo() runs, so many tests check
 * both before and after that call. Time is simulated, which lets them expect exact moments. The
 * last test owns its desktop so that it can destroy it early.
 */
#include <ostream>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace dowsel::platform::sim::testing {
namespace {

class SimWorkspaceTest : public SimTest {
 protected:
  // Records "launch 501@0" / "terminate 501@500000" as notifications arrive.
  void watch(WorkspaceEvent event, const char* what) {
    // The observer keeps the pointer what and not a copy of the text, so pass a string literal.
    // The token is dropped, as these observers stay for the whole test.
    workspace().addObserver(event, [this, what](const WorkspaceNotification& n) {
      // The time is read when the notification arrives, in microseconds of simulated time: one
      // second is 1000000.
      heard.push_back(std::string(what) + " " + std::to_string(n.application->processIdentifier()) + "@" +
                      std::to_string(desktop.now().sinceEpoch().inMicroseconds()));
    });
  }
  std::vector<std::string> heard;
};

TEST_F(SimWorkspaceTest, OwnProcessComesFirstThenAppsInTheOrderAdded) {
  desktop.addApplication(appSpec(502, "B"));
  desktop.addApplication(appSpec(501, "A"));
  const auto apps = workspace().runningApplications();
  ASSERT_EQ(apps.size(), 3u);
  // The program itself is in the list before any app is added.
  EXPECT_EQ(apps[0]->processIdentifier(), 77);
  EXPECT_EQ(apps[0]->bundleIdentifier(), "app.dowsel.Dowsel");
  EXPECT_EQ(apps[0]->localizedName(), "Dowsel");
  EXPECT_EQ(apps[0]->activationPolicy(), ActivationPolicy::accessory);
  EXPECT_EQ(apps[1]->processIdentifier(), 502);
  EXPECT_EQ(apps[2]->processIdentifier(), 501);
  EXPECT_EQ(workspace().runningApplicationsWithBundleIdentifier("com.example.A").size(), 1u);

  // Changed after apps was fetched, to show that the objects in it are not snapshots.
  desktop.platform().application->setActivationPolicy(ActivationPolicy::regular);
  EXPECT_EQ(apps[0]->activationPolicy(), ActivationPolicy::regular) << "state is read live";
  EXPECT_EQ(desktop.platform().processInfo->processIdentifier(), 77);
  EXPECT_EQ(desktop.platform().processInfo->mainBundleIdentifier(), "app.dowsel.Dowsel");

  // A quit app disappears from the workspace's lookups at once, while an object already held
  // reports the end. The desktop still knows the app, so hasApplication() stays true and only
  // isRunning() turns false.
  desktop.quitApplication(501);
  EXPECT_TRUE(apps[2]->isTerminated());
  EXPECT_EQ(workspace().runningApplicationWithProcessIdentifier(501), nullptr);
  EXPECT_TRUE(workspace().runningApplicationsWithBundleIdentifier("com.example.A").empty());
  EXPECT_TRUE(desktop.hasApplication(501));
  EXPECT_FALSE(desktop.isRunning(501));
}

TEST_F(SimWorkspaceTest, LaunchesAndTerminationsReachObserversRegisteredAtTheTime) {
  // Added before anyone observes, so its launch is never heard, even though the queue has not run
  // yet.
  desktop.addApplication(appSpec(500, "Before"));
  watch(WorkspaceEvent::didLaunchApplication, "launch");
  watch(WorkspaceEvent::didTerminateApplication, "terminate");
  desktop.addApplication(appSpec(501, "After"));
  // Delivers the launch of 501, still stamped 0, before the clock moves on to one second.
  desktop.advanceTo(at(1));
  desktop.quitApplication(500);
  // The quit has happened but its notification is still queued.
  EXPECT_EQ(heard, std::vector<std::string>{"launch 501@0"});
  desktop.runDue();
  EXPECT_EQ(heard, (std::vector<std::string>{"launch 501@0", "terminate 500@1000000"}));

  const ObservationToken token = workspace().addObserver(
      WorkspaceEvent::didLaunchApplication, [this](const WorkspaceNotification&) { heard.push_back("x"); });
  // The launch is posted while the second observer is registered, and the observer is removed
  // before delivery. It must hear nothing, so the last entry comes from the first observer and not
  // "x".
  desktop.addApplication(appSpec(502, "Removed"));
  workspace().removeObserver(token);
  desktop.runDue();
  EXPECT_EQ(heard.back(), "launch 502@1000000") << "a removed observer hears nothing more";
}

struct QuitCase {
  const char* name;
  QuitResponse response;
  // What terminate() returns: whether the request reached the app, not whether the app will quit.
  bool delivered;
  // How many requests the desktop counts for the app afterwards.
  int requests;
  bool exits;
};

// Test names and failure messages show the case, not its bytes.
void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

class SimQuitTest : public SimWorkspaceTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(SimQuitTest, PoliteTerminateFollowsTheAppsResponse) {
  const QuitCase& c = GetParam();
  AppSpec spec = appSpec(501, "App");
  spec.quit = c.response;
  // An app that honours the request takes this long to quit. The checks at 4.9 and 30 seconds lie
  // on either side of it, and the notification is stamped 5000000.
  spec.quitAfter = Duration::seconds(5);
  desktop.addApplication(spec);
  // The window and the front position are there to be lost: both go when the app exits and stay
  // when it does not. With no other app added, nothing takes its place in front.
  desktop.openWindow(windowSpec("w", 501));
  desktop.setFrontmost(501);
  watch(WorkspaceEvent::didTerminateApplication, "terminate");
  const auto app = workspace().runningApplicationWithProcessIdentifier(501);

  EXPECT_EQ(app->terminate(), c.delivered);
  EXPECT_EQ(desktop.terminateRequests(501), c.requests);
  desktop.advanceTo(at(4.9));
  EXPECT_FALSE(app->isTerminated());
  desktop.advanceTo(at(30));
  EXPECT_EQ(app->isTerminated(), c.exits);
  EXPECT_EQ(desktop.hasWindow("w"), !c.exits);
  EXPECT_EQ(workspace().frontmostApplication() == nullptr, c.exits);
  EXPECT_EQ(heard, c.exits ? std::vector<std::string>{"terminate 501@5000000"} : std::vector<std::string>{});
}

// Declining and refusing both leave the app running, but a declined request was delivered and
// counted, while a refused one returns false and is not counted.
INSTANTIATE_TEST_SUITE_P(Responses, SimQuitTest,
                         ::testing::Values(QuitCase{"honours", QuitResponse::honours, true, 1, true},
                                           QuitCase{"declines", QuitResponse::declines, true, 1, false},
                                           QuitCase{"refuses", QuitResponse::refuses, false, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Adding an app does not activate it, whether or not another app is in front.
TEST_F(SimWorkspaceTest, FrontmostIsOnlyWhatWasSet) {
  desktop.addApplication(appSpec(501, "A"));
  EXPECT_EQ(workspace().frontmostApplication(), nullptr);
  desktop.setFrontmost(501);
  EXPECT_EQ(workspace().frontmostApplication()->processIdentifier(), 501);
  desktop.addApplication(appSpec(502, "B"));
  EXPECT_EQ(workspace().frontmostApplication()->processIdentifier(), 501);
  desktop.setFrontmost(std::nullopt);
  EXPECT_EQ(workspace().frontmostApplication(), nullptr);
}

// As on macOS, the menu bar is never left without an app while one that was active runs on.
TEST_F(SimWorkspaceTest, WhenTheFrontmostAppQuitsTheMostRecentlyActiveRegularAppComesForward) {
  for (ProcessId pid : {501, 502, 503, 504}) desktop.addApplication(appSpec(pid, "App"));
  AppSpec accessory = appSpec(505, "Accessory");
  accessory.policy = ActivationPolicy::accessory;
  desktop.addApplication(accessory);
  desktop.openWindow(windowSpec("w", 503));
  // The activations run 502, 501, 503 through its window, 505, 501. From the latest back, that
  // leaves 501, 505, 503, 502, and 504 is not in the list at all.
  desktop.setFrontmost(502);
  desktop.setFrontmost(501);
  desktop.raiseWindow("w");
  desktop.setFrontmost(505);
  desktop.setFrontmost(501);
  // Gives an empty value when no app is in front, so the checks need not dereference a null
  // pointer.
  const auto front = [this]() -> std::optional<ProcessId> {
    const auto app = workspace().frontmostApplication();
    return app ? std::optional(app->processIdentifier()) : std::nullopt;
  };

  desktop.quitApplication(502);
  EXPECT_EQ(front(), 501) << "an app in the back quitting changes nothing";
  desktop.quitApplication(501);
  EXPECT_EQ(front(), 503) << "the accessory app is passed over, the raise counts as an activation";
  // 502 has quit already, and of the apps still running 505 is an accessory and 504 was never
  // active, so nothing comes forward.
  desktop.quitApplication(503);
  EXPECT_EQ(front(), std::nullopt) << "504 has never been active";
  desktop.setFrontmost(504);
  desktop.quitApplication(504);
  EXPECT_EQ(front(), std::nullopt);
}

// Windows open in front of all others; a raise brings one forward, an activation all of an app's, in their order.
TEST_F(SimWorkspaceTest, TheWindowServerListsWindowsFrontToBack) {
  desktop.addApplication(appSpec(501, "A"));
  desktop.addApplication(appSpec(502, "B"));
  // The x coordinate marks each window, so "502@4" in the text below is b2.
  const auto frame = [](double x) { return Rect{{x, 0}, {100, 100}}; };
  desktop.openWindow({.id = "a1", .pid = 501, .title = "a1", .frame = frame(1)});
  desktop.openWindow({.id = "b1", .pid = 502, .title = "b1", .frame = frame(2)});
  desktop.openWindow({.id = "a2", .pid = 501, .title = "a2", .frame = frame(3)});
  desktop.openWindow({.id = "b2", .pid = 502, .title = "b2", .frame = frame(4)});
  WindowServer& server = *desktop.platform().windowServer;
  const auto order = [&] {
    std::string text;
    for (const WindowInfo& w : server.onScreenWindowList()) {
      text += std::to_string(w.ownerPID) + "@" + std::to_string(static_cast<int>(w.bounds.origin.x)) + " ";
    }
    return text;
  };
  EXPECT_EQ(order(), "502@4 501@3 502@2 501@1 ");

  // Only a1 moves; the other three keep their order. The raise also makes its app the frontmost
  // one.
  desktop.raiseWindow("a1");
  EXPECT_EQ(order(), "501@1 502@4 501@3 502@2 ");
  EXPECT_EQ(workspace().frontmostApplication()->processIdentifier(), 501);
  EXPECT_EQ(std::get<Point>(*read(windowOf(501, 0), "AXPosition").value), (Point{1, 0}))
      << "the raised window leads its app's list too";

  // Both windows of 502 come forward with b2 still ahead of b1, and those of 501 keep a1 ahead of
  // a2.
  desktop.setFrontmost(502);
  EXPECT_EQ(order(), "502@4 502@2 501@1 501@3 ");
  desktop.closeWindow("b2");
  desktop.quitApplication(501);
  EXPECT_EQ(order(), "502@2 ");
  // One read for each of the four order() calls: raising, activating, closing and quitting do not
  // count as reads.
  EXPECT_EQ(desktop.windowListReads(), 4);
}

// A window's number is the same in its accessibility element and in the window server's list; a press names
// the window in front under the pointer when it is made, passing over an overlay that lets presses through,
// even if that window has closed before the press is handled.
TEST_F(SimWorkspaceTest, WindowNumbersLinkElementsToTheWindowServerAndToPresses) {
  desktop.addApplication(appSpec(501, "A"));
  desktop.addApplication(appSpec(502, "B"));
  // Both windows share this frame, so position cannot tell them apart and only the number can.
  const Rect zoomed{{0, 25}, {1920, 1055}};
  desktop.openWindow({.id = "back", .pid = 501, .title = "back", .frame = zoomed});
  desktop.openWindow({.id = "front", .pid = 502, .title = "front", .frame = zoomed});
  const Element back = windowOf(501);
  const Element front = windowOf(502);
  const WindowIDRead backID = ax().getWindow(back);
  const WindowIDRead frontID = ax().getWindow(front);
  ASSERT_EQ(backID.error, axerror::success);
  ASSERT_TRUE(backID.window && frontID.window);
  EXPECT_NE(*backID.window, *frontID.window);
  std::vector<WindowID> listed;
  for (const WindowInfo& w : desktop.platform().windowServer->onScreenWindowList()) listed.push_back(w.windowID);
  EXPECT_EQ(listed, (std::vector<WindowID>{*frontID.window, *backID.window}));
  // Only window elements have a number; an app or a button is a wrong argument, not a window that
  // has gone.
  EXPECT_EQ(ax().getWindow(app(501)).error, axerror::illegalArgument);
  EXPECT_EQ(ax().getWindow(closeButtonOf(front)).error, axerror::illegalArgument);

  // Covers the whole display in front of both windows, so each press below has to pass through it.
  desktop.openWindow(
      {.id = "overlay", .pid = 502, .title = "overlay", .frame = Rect{{0, 0}, {1920, 1080}}, .passesClicks = true});
  std::vector<std::optional<WindowID>> pressedOn;
  desktop.platform().events->addGlobalMonitorForEventsMatchingMask(
      leftMouseDownMask, [&](const Event& e) { pressedOn.push_back(e.windowUnderMousePointerThatCanHandleThisEvent); });
  // The window is settled when the press is made, so this one still names front after it closes.
  // The next press is at the same place but finds back, now the first window there. The one at (5,
  // 5) lies above y = 25, where both frames begin, so it names no window.
  desktop.clickCloseButton("front", 0);
  desktop.closeWindow("front");  // at the same instant, before the press is handled
  desktop.clickCloseButton("back", 0);
  desktop.click({5, 5}, 0);  // above every window but the overlay
  desktop.runDue();
  EXPECT_EQ(pressedOn, (std::vector<std::optional<WindowID>>{frontID.window, backID.window, std::nullopt}));
  EXPECT_EQ(ax().getWindow(front).error, axerror::invalidUIElement);
}

// The request is only noted, so the test process runs on.
TEST_F(SimWorkspaceTest, OwnTerminationIsRecorded) {
  EXPECT_FALSE(desktop.ownTerminationRequested());
  desktop.platform().application->terminate();
  EXPECT_TRUE(desktop.ownTerminationRequested());
}

TEST_F(SimWorkspaceTest, ClicksReachLeftMouseDownMonitorsWithTheEventsOwnLocation) {
  Events& events = *desktop.platform().events;
  std::vector<Event> seen;
  std::vector<Point> pointerSeen;
  const auto token = events.addGlobalMonitorForEventsMatchingMask(leftMouseDownMask, [&](const Event& e) {
    seen.push_back(e);
    // Read inside the monitor to show where the pointer seems to be while a press is being
    // handled.
    pointerSeen.push_back(*events.currentPointerLocation());
  });
  ASSERT_TRUE(token);
  int otherMask = 0;
  // Watches a different bit of the mask, so left presses must not reach it.
  events.addGlobalMonitorForEventsMatchingMask(1u << 3, [&](const Event&) { ++otherMask; });

  desktop.addApplication(appSpec(501, "A"));
  desktop.openWindow(windowSpec("w", 501));
  desktop.click({300, 200}, modifier::shift);
  desktop.clickCloseButton("w", 0);
  // The pointer moves as soon as a click is made, while the monitors hear of it only in runDue().
  // During delivery it reads as the place of the press being handled, so pointerSeen starts with
  // (300, 200) even though the pointer has moved on by now.
  EXPECT_EQ(events.currentPointerLocation(), (Point{115, 114})) << "the close button's centre";
  EXPECT_TRUE(seen.empty());
  desktop.runDue();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].modifierFlags, modifier::shift);
  // Events count y from the bottom and the pointer from the top: 1080 - 200 = 880.
  EXPECT_EQ(seen[0].locationInScreen, (Point{300, 880})) << "bottom-left origin on a 1080-high display";
  EXPECT_EQ(pointerSeen, (std::vector<Point>{{300, 200}, {115, 114}}));
  EXPECT_EQ(otherMask, 0);

  // The third click is still delivered, but the count stays at two.
  events.removeMonitor(*token);
  desktop.click({1, 1}, 0);
  desktop.runDue();
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(SimWorkspaceTest, LoginItemAndConsole) {
  LoginItem& login = *desktop.platform().loginItem;
  EXPECT_EQ(login.registerMainApp(), std::nullopt);
  desktop.setLoginItemFailure("Operation not permitted");
  EXPECT_EQ(login.registerMainApp(), "Operation not permitted");
  // The failed attempt counts as well.
  EXPECT_EQ(desktop.loginItemRegistrations(), 2);

  std::string console;
  // Written before there is a sink, so it is lost and not kept for the one set next.
  desktop.platform().standardError->write("dropped\n");
  desktop.setConsoleSink([&](std::string_view bytes) { console += bytes; });
  desktop.platform().standardError->write("kept\n");
  EXPECT_EQ(console, "kept\n");
  EXPECT_EQ(desktop.platform().files->homeDirectory(), home.path());
}

// Gathers an element, an observer with its source in the run loop, a timer and an app, then
// destroys the desktop and goes on using them.
TEST(SimDesktopLifetime, ProgramObjectsMayOutliveTheDesktop) {
  TempHome home;
  auto desktop = std::make_unique<Desktop>(home.path());
  const Platform platform = desktop->platform();
  desktop->addApplication(appSpec(501, "A"));
  desktop->openWindow(windowSpec("w", 501));
  Element window =
      std::get<std::vector<Element>>(
          *platform.accessibility->copyAttributeValue(platform.accessibility->createApplication(501), "AXWindows")
               .value)
          .at(0);
  auto observer = std::move(platform.accessibility->createObserver(501, nullptr).observer);
  platform.runLoop->addSource(observer->runLoopSource());
  auto timer = platform.runLoop->scheduledTimer(Duration::seconds(1), [] {});
  auto app = platform.workspace->runningApplicationWithProcessIdentifier(501);
  // The queued step holds a second reference. Its nine seconds never pass, so the count can fall
  // back to 1 only if the desktop destroys the step without running it.
  auto held = std::make_shared<int>(0);
  platform.mainQueue->asyncAfter(Duration::seconds(9), [held] {});

  desktop.reset();
  EXPECT_EQ(held.use_count(), 1) << "queued steps are dropped with the desktop";
  // Calls on objects left over must fail in an orderly way instead of reaching into the destroyed
  // desktop.
  EXPECT_FALSE(app->terminate());
  EXPECT_NE(observer->addNotification(window, "AXWindowMoved", nullptr), axerror::success);
  // These have no expectation of their own: the test passes if cancelling and releasing after the
  // desktop is gone does not crash.
  timer->invalidate();
  timer.reset();
  observer.reset();
  app.reset();
}

}  // namespace
}  // namespace dowsel::platform::sim::testing
