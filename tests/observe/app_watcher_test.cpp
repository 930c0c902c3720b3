/*
 * Drives AppWatcher against a simulated desktop and checks which windows it adopts, which
 * destructions it reports and what the accessibility calls cost. A test puts an app and its
 * windows on the desktop, attaches a watcher, changes the desktop and then lets runDue() or
 * advance() deliver the queued notifications. Results come from the watcher's accessors and from
 * the reports the receiver has collected. Attaching reads the window list and the close buttons at
 * once, so an override meant for the first read has to be set before attach(). Costs are
 * differences of reads() or calls() taken around one step.
 */
#include <optional>
#include <string>
#include <vector>

#include "desktop_fixture.h"

namespace dowsel::testing {
namespace {

namespace e = platform::axerror;
using ::testing::ElementsAre;
using Kind = CloseButtonMiss::Kind;

// For process ids the simulated desktop would never hand out.
class BareApplication final : public platform::RunningApplication {
 public:
  // The pid is stored unchecked, so a test can pass 0 or a negative one and leave the refusal to
  // AppWatcher::create.
  explicit BareApplication(platform::ProcessId pid) : pid_(pid) {}
  platform::ProcessId processIdentifier() const override { return pid_; }
  std::optional<std::string> localizedName() const override { return "Ghost"; }
  std::optional<std::string> bundleIdentifier() const override { return std::nullopt; }
  platform::ActivationPolicy activationPolicy() const override { return platform::ActivationPolicy::regular; }
  bool terminate() override { return false; }
  bool isTerminated() const override { return false; }
  bool activate() override { return false; }

 private:
  platform::ProcessId pid_;
};

using AppWatcherTest = DesktopTest;

TEST_F(AppWatcherTest, NoWatcherForAPidBelowOneAndNoCallMade) {
  for (platform::ProcessId bad : {0, -1}) {
    EXPECT_EQ(AppWatcher::create(BareApplication(bad), receiver, desktop().platform(), closeButtons), nullptr) << bad;
  }
  // Zero calls show that the pid is refused before anything is asked of the accessibility API, not
  // after a failed attempt.
  EXPECT_EQ(calls(), 0u);
}

TEST_F(AppWatcherTest, NoWatcherWhenTheObserverCannotBeCreated) {
  sim::AppSpec spec = notes();
  spec.observerFails = true;
  addApp(spec);
  openWindow("Draft");
  EXPECT_EQ(attach(), nullptr);
  // The map is keyed by operation name, so a missing key means that no registration was even tried
  // once the observer had failed.
  EXPECT_EQ(desktop().accessibilityCallsByOperation().count("addNotification"), 0u);
}

TEST_F(AppWatcherTest, IdentityFallsBackToPidAndNone) {
  sim::AppSpec spec = notes();
  spec.name.reset();
  spec.bundleID.reset();
  addApp(spec);
  // Moves the clock off its starting value, so that an attach time left at the desktop's start
  // would not pass the comparison with now() below.
  advance(4.0);
  const auto watcher = attach();
  ASSERT_NE(watcher, nullptr);
  EXPECT_EQ(watcher->pid(), pid);
  EXPECT_EQ(watcher->name(), "pid 501");
  EXPECT_EQ(watcher->bundleID(), "<none>");
  EXPECT_EQ(watcher->attachedAt(), desktop().now());
}

TEST_F(AppWatcherTest, AdoptsEveryListedWindowWhateverItsKind) {
  addApp();
  openWindow("Draft");
  openWindow("Inspector", {.subrole = "AXFloatingWindow"});
  openWindow("Save changes?", {.subrole = "AXDialog"});
  const auto watcher = attach();
  ASSERT_NE(watcher, nullptr);
  EXPECT_EQ(watcher->name(), "Notes");
  EXPECT_EQ(watcher->bundleID(), "com.example.notes");
  EXPECT_EQ(watcher->trackedWindowCount(), 3u);
  // The list runs from the newest window to the oldest. Adoption ignores the subrole, which is why
  // the panel and the dialog are here too; standardWindows() is where they drop out.
  EXPECT_THAT(titles(watcher->currentWindows()), ElementsAre("Save changes?", "Inspector", "Draft"));
  EXPECT_THAT(titles(watcher->standardWindows()), ElementsAre("Draft"));
}

TEST_F(AppWatcherTest, WindowsOpenedLaterAreAdoptedFromTheirNotification) {
  addApp();
  const auto watcher = attach();
  openWindow("Draft");
  // Opening a window only queues its notification; the watcher learns of it here. The hit below
  // then shows that adoption also read the close button, with no resync needed.
  desktop().runDue();
  EXPECT_EQ(watcher->trackedWindowCount(), 1u);
  EXPECT_EQ(watcher->closeButtonHit(closeButtonCentre("Draft")), windowRef("Draft"));
}

// What one window's closing should bring. The last two fields matter only when a report is
// expected: either the button's rectangle was cached and there is no miss, or the miss says why it
// was not.
struct DestructionCase {
  const char* window;
  bool reported;
  bool hadCloseButton;
  std::optional<CloseButtonMiss> miss;
};

// A disabled, frameless or temporarily unreadable button still counts as a button, so those
// windows are reported along with the reason. Custom chrome has none, the panel has another
// subrole, and a window whose role was never read was never confirmed as standard: these three go
// silently.
TEST_F(AppWatcherTest, DestructionIsReportedOnlyForStandardWindowsThatHaveACloseButton) {
  addApp();
  openWindow("cached");
  openWindow("disabled", {.closeButton = sim::CloseButtonKind::disabled});
  openWindow("noFrame", {.closeButton = sim::CloseButtonKind::noFrame});
  openWindow("transient");
  desktop().overrideAttribute(windowTarget("transient"), "AXCloseButton", failWith(e::cannotComplete));
  openWindow("customChrome", {.closeButton = sim::CloseButtonKind::none});
  openWindow("panel", {.subrole = "AXFloatingWindow"});
  openWindow("roleUnreadable");
  desktop().overrideAttribute(windowTarget("roleUnreadable"), "AXRole", failWith(e::cannotComplete));
  const auto watcher = attach();
  advance(4.0);  // let the retry chains run out

  const DestructionCase cases[] = {
      {"cached", true, true, std::nullopt},
      {"disabled", true, false, CloseButtonMiss::disabled()},
      {"noFrame", true, false, CloseButtonMiss::noFrame()},
      {"transient", true, false, CloseButtonMiss::transientFailure(e::cannotComplete)},
      {"customChrome", false, false, std::nullopt},
      {"panel", false, false, std::nullopt},
      {"roleUnreadable", false, false, std::nullopt},
  };
  // Unreported windows are tracked as well, so the count falls by one in every round, from 7 down
  // to 0.
  std::size_t tracked = watcher->trackedWindowCount();
  ASSERT_EQ(tracked, std::size(cases));
  for (const DestructionCase& c : cases) {
    SCOPED_TRACE(c.window);
    // Taken while the window is still open, because the same ref serves as the key for the checks
    // after it has closed.
    const WindowRef ref = windowRef(c.window);
    receiver->reports.clear();
    desktop().closeWindow(c.window);
    desktop().runDue();
    EXPECT_EQ(watcher->trackedWindowCount(), --tracked);
    // The miss goes with the window. "disabled", for one, had a recorded reason until its
    // destruction was delivered.
    EXPECT_EQ(watcher->missReason(ref), std::nullopt);
    if (!c.reported) {
      EXPECT_TRUE(receiver->reports.empty());
      continue;
    }
    ASSERT_EQ(receiver->reports.size(), 1u);
    const RecordingReceiver::Report& report = receiver->reports.front();
    EXPECT_EQ(report.ref, ref);
    EXPECT_EQ(report.watcher, watcher.get());
    EXPECT_EQ(report.hadCloseButton, c.hadCloseButton);
    EXPECT_EQ(report.miss, c.miss);
  }
}

// Notifications the simulated desktop would never send, straight into the callback.
class CallbackTest : public AppWatcherTest {
 protected:
  // "Hidden" has to open after attach(), or the first window list would include it, and silently,
  // or its creation would be announced. So each test starts with one adopted window and one
  // unknown to the watcher. The second observer exists to fill the callback's first argument.
  CallbackTest() {
    addApp();
    openWindow("Draft");
    watcher = attach();
    observer = ax().createObserver(pid, &AppWatcher::observerCallback).observer;
    openWindow("Hidden", {.silent = true});
  }
  // Calls the callback directly, past the desktop's queue, so the effect is visible on return
  // without runDue(). The context is the raw watcher pointer, or null.
  void deliver(const Element& element, const std::string& name, void* context) {
    AppWatcher::observerCallback(*observer, element, name, context);
  }

  // Holds the watcher for the whole test, since the callback gets it as a bare pointer.
  std::shared_ptr<AppWatcher> watcher;
  std::unique_ptr<platform::Observer> observer;
};

TEST_F(CallbackTest, ASecondCreationOfAnAdoptedWindowRegistersAndReadsNothing) {
  // Looked up before the count is taken, so that whatever the lookup costs stays out of the
  // comparison.
  const Element draft = windowElement("Draft");
  const std::uint64_t before = calls();
  deliver(draft, "AXWindowCreated", watcher.get());
  EXPECT_EQ(calls(), before);
  EXPECT_EQ(watcher->trackedWindowCount(), 1u);
}

TEST_F(CallbackTest, DestructionOfANeverAdoptedWindowIsIgnored) {
  deliver(windowElement("Hidden"), "AXUIElementDestroyed", watcher.get());
  EXPECT_TRUE(receiver->reports.empty());
  // The one window still tracked is "Draft": an unknown element must not lower the count.
  EXPECT_EQ(watcher->trackedWindowCount(), 1u);
}

TEST_F(CallbackTest, AMoveOfANeverAdoptedWindowReadsNothing) {
  const Element hidden = windowElement("Hidden");
  const std::uint64_t before = calls();
  deliver(hidden, "AXWindowMoved", watcher.get());
  deliver(hidden, "AXWindowResized", watcher.get());
  EXPECT_EQ(calls(), before);
  // Nor may the two notifications leave a miss behind for a window that was never adopted.
  EXPECT_EQ(watcher->missReason(WindowRef{hidden}), std::nullopt);
}

// The near misses are a null context, the wrong case, a trailing space and a notification of
// another name. None may cause a call or an adoption.
TEST_F(CallbackTest, NamesAreComparedExactlyAndANullContextIsIgnored) {
  const Element hidden = windowElement("Hidden");
  const std::uint64_t before = calls();
  deliver(hidden, "AXWindowCreated", nullptr);
  deliver(hidden, "axwindowcreated", watcher.get());
  deliver(hidden, "AXWindowCreated ", watcher.get());
  deliver(hidden, "AXTitleChanged", watcher.get());
  EXPECT_EQ(calls(), before);
  EXPECT_EQ(watcher->trackedWindowCount(), 1u);

  // The same element under the exact name is adopted, 1 becoming 2, so the refusals above were due
  // to the name or the context and not to the window.
  deliver(hidden, "AXWindowCreated", watcher.get());
  EXPECT_EQ(watcher->trackedWindowCount(), 2u);
}

// Adoption and the button read do not depend on the registration. Without it no destruction is
// heard, so the entry outlives its window and the count stays at 1.
TEST_F(AppWatcherTest, AWindowWhoseRegistrationFailedStaysAdoptedAndIsNeverReported) {
  addApp();
  openWindow("Draft", {.unobserved = true});
  const auto watcher = attach();
  EXPECT_EQ(watcher->trackedWindowCount(), 1u);
  EXPECT_EQ(watcher->closeButtonHit(closeButtonCentre("Draft")), windowRef("Draft"));
  desktop().closeWindow("Draft");
  desktop().runDue();
  EXPECT_TRUE(receiver->reports.empty());
  EXPECT_EQ(watcher->trackedWindowCount(), 1u);
}

// A read that failed with cannotComplete leaves open whether there is a button, so "flaky" counts
// as a user window. noValue is an answer, namely that there is none, and rules "noValueButton" out
// just like custom chrome. A disabled button or a missing subrole does not exclude a window.
TEST_F(AppWatcherTest, UserWindowsCountAFailedCloseButtonReadButNotAMissingButton) {
  addApp();
  openWindow("plain");
  openWindow("customChrome", {.closeButton = sim::CloseButtonKind::none});
  openWindow("flaky");
  desktop().overrideAttribute(windowTarget("flaky"), "AXCloseButton", failWith(e::cannotComplete));
  openWindow("noValueButton");
  desktop().overrideAttribute(windowTarget("noValueButton"), "AXCloseButton", failWith(e::noValue));
  openWindow("disabled", {.closeButton = sim::CloseButtonKind::disabled});
  openWindow("dialog", {.subrole = "AXDialog"});
  openWindow("noSubrole", {.subrole = std::nullopt});
  const auto watcher = attach();

  const std::uint64_t before = reads();
  const std::vector<UserWindow> users = watcher->userWindows().value();
  // The list, then role, subrole and close button of each window (the dialog stops after its subrole).
  EXPECT_EQ(reads() - before, 1u + 6u * 3u + 2u);
  std::vector<Element> elements;
  std::vector<std::optional<std::string>> subroles;
  for (const UserWindow& user : users) {
    elements.push_back(user.element);
    subroles.push_back(user.subrole);
  }
  EXPECT_THAT(titles(elements), ElementsAre("noSubrole", "disabled", "flaky", "plain"));
  // The subroles the classification read come along, for the log's list of remaining windows.
  EXPECT_THAT(subroles, ElementsAre(std::nullopt, "AXStandardWindow", "AXStandardWindow", "AXStandardWindow"));
}

// The distinction is between nullopt and an empty list. A timeout, an unnamed error, or a success
// without a usable list leaves the windows unknown; an unsupported or valueless attribute means
// the app has none to show.
TEST_F(AppWatcherTest, UserWindowsTellsAnUnreadableWindowListFromAnEmptyOne) {
  struct Case {
    const char* what;
    sim::AttributeOverride windowList;
    bool readable;
  };
  const Case cases[] = {
      {"timed out", failWith(e::cannotComplete), false},
      {"unnamed failure", failWith(-25299), false},
      {"no value on success", noValue(), false},
      {"not a list", answer(std::string("Draft")), false},
      {"attribute unsupported", failWith(e::attributeUnsupported), true},
      {"attribute has no value", failWith(e::noValue), true},
  };
  addApp();
  openWindow("Draft");
  const auto watcher = attach();
  // An empty window id with the kind set to application addresses the app element itself.
  const sim::Target app{sim::Target::Kind::application, "", pid};
  for (const Case& c : cases) {
    // The count of 1 limits the override to the single list read that userWindows() makes, so one
    // case cannot leak into the next. "Draft" stays open throughout, so an empty result comes from
    // the answer and not from the desktop.
    desktop().overrideAttribute(app, "AXWindows", c.windowList, 1);
    const auto users = watcher->userWindows();
    EXPECT_EQ(users.has_value(), c.readable) << c.what;
    if (users) {
      EXPECT_TRUE(users->empty()) << c.what;
    }
  }
}

TEST_F(AppWatcherTest, AFailedWindowListAdoptsNothingAndDropsNothing) {
  addApp();
  openWindow("Draft");
  const sim::Target app{sim::Target::Kind::application, "", pid};
  // Used up by the read in attach(). The first resync() below therefore gets the real list and
  // adopts "Draft".
  desktop().overrideAttribute(app, "AXWindows", failWith(e::cannotComplete), 1);
  const auto watcher = attach();
  EXPECT_EQ(watcher->trackedWindowCount(), 0u);

  watcher->resync();
  EXPECT_EQ(watcher->trackedWindowCount(), 1u);
  desktop().overrideAttribute(app, "AXWindows", answer(std::vector<Element>{}));
  watcher->resync();
  const auto users = watcher->userWindows();
  ASSERT_TRUE(users.has_value());
  EXPECT_TRUE(users->empty());
  // The list is now readable and empty, yet "Draft" stays tracked: a resync adds windows but does
  // not remove those the list lacks.
  EXPECT_EQ(watcher->trackedWindowCount(), 1u);
}

TEST_F(AppWatcherTest, ResyncRereadsOnlyTransientMissesAndAdoptsMissedWindows) {
  addApp();
  openWindow("cached");
  openWindow("disabled", {.closeButton = sim::CloseButtonKind::disabled});
  openWindow("noFrame", {.closeButton = sim::CloseButtonKind::noFrame});
  openWindow("customChrome", {.closeButton = sim::CloseButtonKind::none});
  openWindow("panel", {.subrole = "AXFloatingWindow"});
  openWindow("transient");
  desktop().overrideAttribute(windowTarget("transient"), "AXCloseButton", failWith(e::cannotComplete));
  const auto watcher = attach();
  // Lets the retries of "transient" finish, so that the reads counted next belong to resync()
  // alone.
  advance(4.0);

  std::uint64_t before = reads();
  watcher->resync();
  EXPECT_EQ(reads() - before, 1u + 3u);  // the window list, then role, subrole and close button of "transient"

  openWindow("missed", {.silent = true});
  desktop().runDue();
  // The silent window was not announced, so delivering what is due leaves the count at 6. The
  // resync that follows finds it in the window list.
  EXPECT_EQ(watcher->trackedWindowCount(), 6u);
  watcher->resync();
  EXPECT_EQ(watcher->trackedWindowCount(), 7u);
  EXPECT_EQ(watcher->closeButtonHit(closeButtonCentre("missed")), windowRef("missed"));
}

// "missed" sends no creation of its own. The count of 2 can be reached only because the focus
// change brought by "Draft" makes the watcher read the whole list.
TEST_F(AppWatcherTest, AFocusChangeResyncs) {
  addApp();
  const auto watcher = attach();
  openWindow("missed", {.silent = true});
  openWindow("Draft");
  desktop().runDue();  // "AXWindowCreated" for Draft, then "AXFocusedWindowChanged"
  EXPECT_EQ(watcher->trackedWindowCount(), 2u);
}

TEST_F(AppWatcherTest, AHungAppCostsOneSecondACallAndBreaksNothing) {
  sim::AppSpec spec = notes();
  spec.hung = true;
  addApp(spec);
  const platform::Instant start = desktop().now();
  const auto hung = attach();
  ASSERT_NE(hung, nullptr);
  // The attach time is taken before the first call, so the seconds lost to timeouts do not shift
  // it.
  EXPECT_EQ(hung->attachedAt(), start);
  // Two registrations on the application and the window list, a second each.
  EXPECT_EQ(desktop().now() - start, platform::Duration::seconds(3.0));
  EXPECT_EQ(hung->trackedWindowCount(), 0u);
}

TEST_F(AppWatcherTest, AnAppThatHangsLaterIsBoundedByTheTimeout) {
  addApp();
  openWindow("Draft");
  const auto watcher = attach();
  const WindowRef draft = windowRef("Draft");
  // The ref and the point are fetched before the app hangs, so the calls timed below need no
  // lookup of their own.
  const platform::Point button = closeButtonCentre("Draft");
  desktop().setHung(pid, true);

  // Measures a call in simulated seconds. A call to the hung app moves the desktop's clock by its
  // timeout, while work on cached data leaves it alone.
  const auto costOf = [&](auto&& call) {
    const platform::Instant before = desktop().now();
    call();
    return (desktop().now() - before).inSeconds();
  };
  EXPECT_EQ(costOf([&] { EXPECT_TRUE(watcher->currentWindows().empty()); }), 1.0);
  EXPECT_EQ(costOf([&] { EXPECT_EQ(watcher->userWindows(), std::nullopt); }), 1.0);
  // Two reads time out, one for the window's sheet and one for the app's window list; as neither
  // gives an answer, the close counts as not blocked.
  EXPECT_EQ(costOf([&] { EXPECT_FALSE(watcher->isCloseBlocked(draft)); }), 2.0);
  EXPECT_EQ(costOf([&] { watcher->resync(); }), 1.0);
  EXPECT_EQ(costOf([&] { EXPECT_EQ(watcher->closeButtonHit(button), draft); }), 0.0);
  // Free of cost, because "Draft" still has its cached rectangle and the live test rereads only
  // windows that lack one.
  EXPECT_EQ(costOf([&] { EXPECT_EQ(watcher->liveCloseButtonHit(button, std::nullopt), std::nullopt); }), 0.0);

  desktop().moveWindow("Draft", {300, 300});
  desktop().runDue();  // the move's re-read fails after a second
  EXPECT_EQ(watcher->missReason(draft), CloseButtonMiss::transientFailure(e::cannotComplete));
  advance(20.0);
  // The failed read removed the old rectangle, and the retries during these 20 seconds failed as
  // well, so the old spot no longer counts as a hit.
  EXPECT_EQ(watcher->closeButtonHit(button), std::nullopt);

  desktop().setHung(pid, false);
  // The retry chain has run out by now, so it takes a new event, here a move, to have the button
  // read again.
  desktop().moveWindow("Draft", {400, 400});
  desktop().runDue();
  EXPECT_EQ(watcher->closeButtonHit(closeButtonCentre("Draft")), draft);
}

TEST_F(AppWatcherTest, NotificationsQueuedBeforeTeardownAreNotDelivered) {
  addApp();
  openWindow("Draft");
  openWindow("Letter");
  auto watcher = attach();
  desktop().closeWindow("Draft");
  desktop().moveWindow("Letter", {500, 500});
  // Both notifications are already queued when the watcher goes. The 5 seconds after that also
  // cover any retry that might still have been pending.
  watcher.reset();
  desktop().runDue();
  advance(5.0);
  EXPECT_TRUE(receiver->reports.empty());
}

TEST_F(AppWatcherTest, AWatcherDroppedInsideItsCallbackFinishesTheCallAndHearsNoMore) {
  addApp();
  openWindow("Draft");
  openWindow("Letter");
  auto watcher = attach();
  // Drops the test's reference in the middle of the callback, which must still be able to run to
  // its end. The second close is already queued by then and must not produce a report.
  receiver->onReport = [&] { watcher.reset(); };
  desktop().closeWindow("Draft");
  desktop().closeWindow("Letter");
  desktop().runDue();
  EXPECT_EQ(receiver->reports.size(), 1u);
}

}  // namespace
}  // namespace dowsel::testing
