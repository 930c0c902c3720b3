/*
 * Checks how a watcher finds, caches and rereads the close buttons of its windows, and how it
 * tells that a close is being held up. Reading a button ends either in a cached rectangle or in a
 * recorded CloseButtonMiss, and a transient miss starts a chain of timed retries. closeButtonHit()
 * answers from the cache alone, liveCloseButtonHit() rereads windows that have no rectangle, and
 * isCloseBlocked() asks the app afresh. The fixtures set their failures before attach(), because
 * the first read happens there.
 */
#include <string>
#include <vector>

#include "core/log.h"
#include "desktop_fixture.h"

namespace dowsel::testing {
namespace {

namespace e = platform::axerror;
using platform::Duration;
using platform::Point;
using platform::Rect;

class CloseButtonTest : public DesktopTest {
 protected:
  // The app is there before any window opens; attaching is left to the tests and subclasses, as
  // they need to set overrides first.
  CloseButtonTest() { addApp(); }

  // Keeps the console lines that carry the note marker, whole and in order. Whatever stands before
  // the marker stays, which is why the tests compare with ends_with. In this fixture the name
  // means these lines, not the app spec.
  std::vector<std::string> notes() {
    std::vector<std::string> lines = consoleLines();
    std::erase_if(lines, [](const std::string& line) { return line.find("  note: ") == std::string::npos; });
    return lines;
  }
};

// These texts reach the log and the activity list as the cause of an undetermined close.
TEST(CloseButtonMissText, EveryCaseDescribesItselfAndOnlyATransientFailureIsRetried) {
  // transientFailure(success) stands for a read that succeeded but gave something other than an
  // element, so it is retried as well. An error code without a known name is printed as its
  // number, as with -25299.
  const struct {
    CloseButtonMiss miss;
    const char* description;
    bool retried;
  } cases[] = {
      {CloseButtonMiss::unsupported(e::noValue), "no AXCloseButton (noValue) — custom chrome", false},
      {CloseButtonMiss::transientFailure(e::cannotComplete), "read failed (cannotComplete)", true},
      {CloseButtonMiss::transientFailure(e::success), "read failed (success)", true},
      {CloseButtonMiss::transientFailure(-25299), "read failed (error -25299)", true},
      {CloseButtonMiss::notStandardWindow(), "not a standard window", false},
      {CloseButtonMiss::disabled(), "close button disabled", false},
      {CloseButtonMiss::noFrame(), "close button has no frame", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.miss.description(), c.description);
    EXPECT_EQ(c.miss.isWorthRetrying(), c.retried) << c.description;
  }
}

TEST_F(CloseButtonTest, TheCachedRectangleIsTheButtonGrownByTwoPoints) {
  openWindow("Draft", {.frame = Rect{{92, 44}, {400, 300}}});
  // Pins the button's place first, since the points below depend on it. Growing by 2 on each side
  // turns x 100 and width 14 into 98 and 18, so 115.9 is inside and 116 is not.
  ASSERT_EQ(desktop().closeButtonFrame("Draft"), (Rect{{100, 50}, {14, 16}}));
  const auto watcher = attach();
  const WindowRef draft = windowRef("Draft");

  // (98, 48) with size 18 × 20: the minimum edges are inside, the maximum edges are not.
  for (Point inside : {Point{99, 49}, Point{98, 48}, Point{115.9, 67.9}}) {
    EXPECT_EQ(watcher->closeButtonHit(inside), draft) << inside.x << "," << inside.y;
  }
  for (Point outside : {Point{97.9, 55}, Point{116, 55}, Point{105, 47.9}, Point{105, 68}}) {
    EXPECT_EQ(watcher->closeButtonHit(outside), std::nullopt) << outside.x << "," << outside.y;
  }
  EXPECT_EQ(watcher->missReason(draft), std::nullopt);
}

// Whether the read fails or gives a string, the button is cached. Only a clear answer that it is
// disabled keeps it from being hit.
TEST_F(CloseButtonTest, AnUnreadableEnabledStateCountsAsEnabled) {
  openWindow("failing");
  desktop().overrideAttribute(buttonTarget("failing"), "AXEnabled", failWith(e::cannotComplete));
  openWindow("notBool");
  desktop().overrideAttribute(buttonTarget("notBool"), "AXEnabled", answer(std::string("yes")));
  const auto watcher = attach();
  EXPECT_EQ(watcher->closeButtonHit(closeButtonCentre("failing")), windowRef("failing"));
  EXPECT_EQ(watcher->closeButtonHit(closeButtonCentre("notBool")), windowRef("notBool"));
}

TEST_F(CloseButtonTest, ADisabledButtonIsRecordedWithoutRetryOrNote) {
  openWindow("Draft", {.closeButton = sim::CloseButtonKind::disabled});
  const auto watcher = attach();
  const std::uint64_t before = reads();
  // Longer than the whole retry chain of 3 seconds, so unchanged reads mean that no retry was
  // scheduled.
  advance(5.0);
  EXPECT_EQ(reads(), before);
  EXPECT_EQ(watcher->missReason(windowRef("Draft")), CloseButtonMiss::disabled());
  EXPECT_EQ(watcher->closeButtonHit(closeButtonCentre("Draft")), std::nullopt);
  EXPECT_TRUE(consoleLines().empty());
}

TEST_F(CloseButtonTest, AButtonWithoutAFrameIsRecorded) {
  openWindow("Draft", {.closeButton = sim::CloseButtonKind::noFrame});
  const auto watcher = attach();
  EXPECT_EQ(watcher->missReason(windowRef("Draft")), CloseButtonMiss::noFrame());
}

// The two windows reach the same outcome by different errors, attributeUnsupported and noValue,
// and the note names the one that was read.
TEST_F(CloseButtonTest, CustomChromeIsNotedOnceAWindow) {
  openWindow("Draft", {.closeButton = sim::CloseButtonKind::none});
  openWindow("Sketch");
  desktop().overrideAttribute(windowTarget("Sketch"), "AXCloseButton", failWith(e::noValue));
  const auto watcher = attach();
  EXPECT_EQ(watcher->missReason(windowRef("Draft")), CloseButtonMiss::unsupported(e::attributeUnsupported));
  EXPECT_EQ(watcher->missReason(windowRef("Sketch")), CloseButtonMiss::unsupported(e::noValue));

  // The window list gives the newest window first.
  std::vector<std::string> lines = notes();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with("  note: Notes window \"Sketch\" — no AXCloseButton (noValue) — custom chrome"))
      << lines[0];
  EXPECT_TRUE(
      lines[1].ends_with("  note: Notes window \"Draft\" — no AXCloseButton (attributeUnsupported) — custom chrome"))
      << lines[1];

  const std::uint64_t before = reads();
  desktop().moveWindow("Draft", {300, 300});
  desktop().resizeWindow("Sketch", {500, 400});
  desktop().runDue();
  // Guards the check after it: the moves did cause new reads, so the lack of a third note is not
  // because nothing happened.
  EXPECT_GT(reads(), before);
  EXPECT_EQ(notes().size(), 2u);
  advance(5.0);
  EXPECT_EQ(notes().size(), 2u);
}

class TransientFailureTest : public CloseButtonTest {
 protected:
  // The override has no count and so lasts until it is reset. The start time is taken just before
  // attach(), whose failed read begins the retry chain.
  TransientFailureTest() {
    openWindow("Draft");
    desktop().overrideAttribute(windowTarget("Draft"), "AXCloseButton", failWith(e::cannotComplete));
    start = desktop().now();
    watcher = attach();
    draft = windowRef("Draft");
  }

  // Role, subrole and the failing close button.
  static constexpr std::uint64_t readsPerAttempt = 3;

  platform::Instant start;
  std::shared_ptr<AppWatcher> watcher;
  // Optional because the ref can be looked up only once the constructor has opened the window.
  std::optional<WindowRef> draft;
};

// The delays add up: 0.5, then 0.5 + 1 = 1.5, then 1.5 + 1.5 = 3.0 seconds after attaching. With
// the first read that makes four attempts, after which the miss stands until something else causes
// a read.
TEST_F(TransientFailureTest, IsReadAgainAfterHalfASecondThenOneThenOneAndAHalf) {
  EXPECT_EQ(watcher->missReason(*draft), CloseButtonMiss::transientFailure(e::cannotComplete));
  std::uint64_t expected = reads();
  for (double at : {0.5, 1.5, 3.0}) {
    SCOPED_TRACE(at);
    // One microsecond early nothing may have been read yet, which fixes the time of each retry
    // from both sides.
    desktop().advanceTo(start + Duration::seconds(at) - Duration::microseconds(1));
    EXPECT_EQ(reads(), expected);
    desktop().advanceTo(start + Duration::seconds(at));
    expected += readsPerAttempt;
    EXPECT_EQ(reads(), expected);
  }
  advance(30.0);
  EXPECT_EQ(reads(), expected);
  EXPECT_EQ(watcher->missReason(*draft), CloseButtonMiss::transientFailure(e::cannotComplete));

  // The next resync starts a fresh chain.
  watcher->resync();
  // One read for the window list and three for the window itself, as its miss is a transient one.
  expected += 1 + readsPerAttempt;
  EXPECT_EQ(reads(), expected);
  advance(0.5);
  EXPECT_EQ(reads(), expected + readsPerAttempt);
}

TEST_F(TransientFailureTest, ChainsAreNeitherMergedNorCancelled) {
  // The offset of a quarter second keeps the two chains from falling due at the same moments.
  desktop().advanceTo(start + Duration::seconds(0.25));
  const std::uint64_t before = reads();
  desktop().moveWindow("Draft", {300, 300});  // a second chain: reads at 0.25, 0.75, 1.75 and 3.25
  desktop().advanceTo(start + Duration::seconds(3.25));
  // The first chain still has its 3 retries to run, and the move adds its own read plus 3 more: 7
  // attempts of 3 reads, 21 in all.
  EXPECT_EQ(reads() - before, (3 + 4) * readsPerAttempt);
}

TEST_F(TransientFailureTest, ARetryAfterTheWatcherIsGoneDoesNothing) {
  // Counted before the watcher goes, so its teardown may not make a call either. The pending retry
  // must neither keep the watcher alive nor touch it.
  const std::uint64_t before = calls();
  watcher.reset();
  advance(5.0);
  EXPECT_EQ(calls(), before);
}

TEST_F(TransientFailureTest, ARetryStopsOnceTheWindowIsDestroyed) {
  desktop().closeWindow("Draft");
  // Delivers the destruction before the count is taken. From then on the retry still due at 0.5
  // seconds finds its window no longer tracked.
  desktop().runDue();
  const std::uint64_t before = calls();
  advance(5.0);
  EXPECT_EQ(calls(), before);
}

// A window has either a rectangle or a miss, and each read replaces what the last one left. The
// first half goes from miss to rectangle through a retry, the second half back again through a
// move.
TEST_F(TransientFailureTest, ASuccessfulReadReplacesTheMissAndAFailedOneTheRectangle) {
  desktop().resetAttribute(windowTarget("Draft"), "AXCloseButton");
  advance(0.5);
  EXPECT_EQ(watcher->missReason(*draft), std::nullopt);
  EXPECT_EQ(watcher->closeButtonHit(closeButtonCentre("Draft")), draft);

  // The read itself succeeds but yields a string, which is why the miss carries success as its
  // error.
  desktop().overrideAttribute(windowTarget("Draft"), "AXCloseButton", answer(std::string("not an element")));
  desktop().moveWindow("Draft", {300, 300});
  desktop().runDue();
  EXPECT_EQ(watcher->missReason(*draft), CloseButtonMiss::transientFailure(e::success));
  EXPECT_EQ(watcher->closeButtonHit(closeButtonCentre("Draft")), std::nullopt);
}

TEST_F(CloseButtonTest, AWindowOnceStandardStaysConfirmedWhenItReadsAsOther) {
  openWindow("Draft");
  const auto watcher = attach();
  const WindowRef draft = windowRef("Draft");
  // Changed after attach(), when the window has already been confirmed as standard. The later read
  // alters its miss but does not take that confirmation back.
  desktop().overrideAttribute(windowTarget("Draft"), "AXSubrole", answer(std::string("AXDialog")));
  desktop().moveWindow("Draft", {300, 300});
  desktop().runDue();
  EXPECT_EQ(watcher->missReason(draft), CloseButtonMiss::notStandardWindow());

  desktop().closeWindow("Draft");
  desktop().runDue();
  ASSERT_EQ(receiver->reports.size(), 1u);  // still reported: it was standard once
  EXPECT_FALSE(receiver->reports[0].hadCloseButton);
  EXPECT_EQ(receiver->reports[0].miss, CloseButtonMiss::notStandardWindow());
}

// "flaky" has no rectangle, and a press on its button still must not trigger a read here; that is
// left to the live test.
TEST_F(CloseButtonTest, TheCachedHitTestMakesNoAccessibilityCall) {
  for (int i = 0; i < 5; ++i) openWindow("window " + std::to_string(i));
  openWindow("flaky");
  desktop().overrideAttribute(windowTarget("flaky"), "AXCloseButton", failWith(e::cannotComplete));
  const auto watcher = attach();
  const WindowRef third = windowRef("window 3");
  const Point hit = closeButtonCentre("window 3");
  const Point flaky = closeButtonCentre("flaky");
  const std::uint64_t before = calls();
  EXPECT_EQ(watcher->closeButtonHit(hit), third);
  EXPECT_EQ(watcher->closeButtonHit(flaky), std::nullopt);
  EXPECT_EQ(watcher->closeButtonHit({5000, 5000}), std::nullopt);
  EXPECT_EQ(calls(), before);
}

class LiveHitTest : public CloseButtonTest {
 protected:
  LiveHitTest() {
    openWindow("cached");
    openWindow("customChrome", {.closeButton = sim::CloseButtonKind::none});
    openWindow("disabled", {.closeButton = sim::CloseButtonKind::disabled});
    openWindow("flaky");
    // Fails once, at attach(). The button is readable from then on, but no simulated time has
    // passed, so the retry has not run and the cache still lacks it.
    desktop().overrideAttribute(windowTarget("flaky"), "AXCloseButton", failWith(e::cannotComplete), 1);
    watcher = attach();
  }
  std::shared_ptr<AppWatcher> watcher;
};

// Of the four windows "cached" already has its rectangle and "customChrome" has no button, which
// leaves two to read: 4 + 6 = 10 reads. The point lies on neither button, yet what was read is
// kept, so the cached test finds "flaky" afterwards.
TEST_F(LiveHitTest, RereadsOnlyWindowsWithoutRectangleThatHaveAButton) {
  const std::uint64_t before = reads();
  EXPECT_EQ(watcher->liveCloseButtonHit({5000, 5000}, std::nullopt), std::nullopt);
  // "disabled": role, subrole, button, enabled; "flaky": those and position and size.
  EXPECT_EQ(reads() - before, 4u + 6u);
  EXPECT_EQ(watcher->closeButtonHit(closeButtonCentre("flaky")), windowRef("flaky"));
}

// A press that names its window is that window's: the other windows' buttons are not read.
TEST_F(LiveHitTest, APressThatNamesItsWindowReadsOnlyThatWindowsButton) {
  const WindowRef flakyRef = windowRef("flaky");
  // The window numbers are fetched before the first count, so that these lookups do not show up in
  // it.
  const platform::WindowID flaky = *ax().getWindow(flakyRef.element).window;
  const platform::WindowID disabled = *ax().getWindow(windowRef("disabled").element).window;
  std::uint64_t before = reads();
  // The point is on the button of "flaky" but the press names "disabled", so the result is no hit
  // and "flaky" stays unread.
  EXPECT_EQ(watcher->liveCloseButtonHit(closeButtonCentre("flaky"), disabled), std::nullopt);
  EXPECT_EQ(reads() - before, 4u) << "\"disabled\" alone: role, subrole, button, enabled";
  EXPECT_EQ(watcher->closeButtonHit(closeButtonCentre("flaky")), std::nullopt);
  before = reads();
  EXPECT_EQ(watcher->liveCloseButtonHit(closeButtonCentre("flaky"), flaky), flakyRef);
  EXPECT_EQ(reads() - before, 6u);
}

TEST_F(LiveHitTest, FindsAButtonTheCacheLackedAndNeverSchedulesARetry) {
  EXPECT_EQ(watcher->closeButtonHit(closeButtonCentre("flaky")), std::nullopt);
  EXPECT_EQ(watcher->liveCloseButtonHit(closeButtonCentre("flaky"), std::nullopt), windowRef("flaky"));
  // A button with a cached rectangle is not found here, so a caller has to ask closeButtonHit()
  // first and use this as the second step.
  EXPECT_EQ(watcher->liveCloseButtonHit(closeButtonCentre("cached"), std::nullopt),
            std::nullopt);  // the cached test's job

  desktop().overrideAttribute(windowTarget("flaky"), "AXCloseButton", failWith(e::cannotComplete));
  desktop().moveWindow("flaky", {600, 600});
  desktop().runDue();
  advance(4.0);  // the move's chain runs out
  // This live read fails as well. The 10 quiet seconds after it show that such a failure starts no
  // retry chain, unlike one caused by a move.
  EXPECT_EQ(watcher->liveCloseButtonHit(closeButtonCentre("flaky"), std::nullopt), std::nullopt);
  const std::uint64_t before = reads();
  advance(10.0);
  EXPECT_EQ(reads(), before);
}

class BlockedCloseTest : public CloseButtonTest {
 protected:
  BlockedCloseTest() {
    openWindow("Draft");
    openWindow("Letter");
    watcher = attach();
  }
  // Looks the ref up anew on each call and asks the watcher, which reads the current state; the
  // tests therefore need no runDue() after adding or removing a sheet.
  bool blocked(const std::string& title) { return watcher->isCloseBlocked(windowRef(title)); }
  std::shared_ptr<AppWatcher> watcher;
};

// "Letter" stays free, because a sheet holds up just the window it is attached to, unlike a
// dialog.
TEST_F(BlockedCloseTest, ASheetBlocksItsOwnWindow) {
  EXPECT_FALSE(blocked("Draft"));
  desktop().addSheet("Draft");
  EXPECT_TRUE(blocked("Draft"));
  EXPECT_FALSE(blocked("Letter"));
  desktop().removeSheet("Draft");
  EXPECT_FALSE(blocked("Draft"));
}

// "Question" opens as an ordinary window and each override replaces its subrole. The last one, a
// floating window, shows that it is the dialog subroles that block and not the presence of another
// window.
TEST_F(BlockedCloseTest, ADialogAnywhereInTheAppBlocksEveryWindow) {
  openWindow("Question");
  for (const char* subrole : {"AXDialog", "AXSystemDialog", "AXApplicationDialog", "AXApplicationAlertDialog"}) {
    SCOPED_TRACE(subrole);
    desktop().overrideAttribute(windowTarget("Question"), "AXSubrole", answer(std::string(subrole)));
    EXPECT_TRUE(blocked("Draft"));
    EXPECT_TRUE(blocked("Letter"));
  }
  desktop().overrideAttribute(windowTarget("Question"), "AXSubrole", answer(std::string("AXFloatingWindow")));
  EXPECT_FALSE(blocked("Draft"));
}

// The dialog is on the same desktop but belongs to pid 502, and the check looks through the
// windows of the watcher's own app.
TEST_F(BlockedCloseTest, AnotherAppsDialogBlocksNothing) {
  sim::AppSpec other;
  other.pid = 502;
  other.name = "Mail";
  desktop().addApplication(other);
  sim::WindowSpec alert;
  alert.id = "Alert";
  alert.pid = 502;
  alert.title = "Alert";
  alert.subrole = "AXDialog";
  desktop().openWindow(alert);
  EXPECT_FALSE(blocked("Draft"));
}

TEST_F(BlockedCloseTest, FailedReadsBlockNothing) {
  desktop().addSheet("Draft");
  openWindow("Question", {.subrole = "AXDialog"});
  // Fetched before the overrides, so the lookup is not affected by the failing reads.
  const WindowRef draft = windowRef("Draft");
  desktop().overrideAttribute(windowTarget("Draft"), "AXChildren", failWith(e::cannotComplete));
  desktop().overrideAttribute(sim::Target{sim::Target::Kind::application, "", pid}, "AXWindows",
                              failWith(e::cannotComplete));
  // A sheet and a dialog are both present and either would block, but neither can be read. Without
  // an answer the close counts as free.
  EXPECT_FALSE(watcher->isCloseBlocked(draft));
}

}  // namespace
}  // namespace dowsel::testing
