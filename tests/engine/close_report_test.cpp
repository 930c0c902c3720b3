/*
 * Follows window closes from the click to the written report, using a simulated desktop and clock.
 * A close opens a batch for its app, and 0.3 seconds later the batch is decided once, which writes
 * log lines and, unless the app is already gone, an Activity entry. The tests move the clock
 * around that moment to see what joins a batch, which click counts as its cause and which settings
 * apply. Times in the expected lines are seconds since the session began, so they double as a
 * check on the delays.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "engine_fixture.h"

namespace dowsel::simtest {
namespace {

using ::testing::ElementsAre;
namespace modifier = platform::modifier;

TEST_F(EngineTest, ARedDotQuitWritesTheWholeStory) {
  startWithNotes();
  advanceTo(6);
  // Takes the lines written so far and drops them, so that the expectation below starts with the
  // click.
  session.newLogLines();
  desktop.clickCloseButton("draft", 0);
  // Lets the engine handle the click before the window goes; the close can then be matched to it.
  desktop.runDue();
  desktop.closeWindow("draft");
  advanceTo(10);

  // The times trace the steps: the click is logged at 6, the close made at that same moment is
  // decided at 6.3, and the clean quit is reported two seconds later, at 8.3. Both mode verdicts
  // are printed although last-window is the mode in force.
  EXPECT_THAT(
      session.newLogLines(),
      ElementsAre(at(6, "red dot clicked — Notes \"Draft\"  (cached)"),
                  at(6.3, "Notes (com.example.Notes)  window closed  ←  red dot"), indented("windows remaining: 0"),
                  indented("→ mode last-window: WOULD QUIT"), indented("→ mode red-dot:     WOULD QUIT"),
                  indented("→ QUITTING Notes — terminate() returned true"), "", at(8.3, "   Notes quit cleanly")));
  ASSERT_EQ(activity().size(), 1u);
  const Activity::Entry& entry = activity().front();
  EXPECT_EQ(entry.at.sinceEpoch(), platform::Duration::seconds(6.3));
  EXPECT_EQ(entry.app, "Notes");
  EXPECT_EQ(entry.bundleID, "com.example.Notes");
  EXPECT_EQ(entry.cause, "red dot");
  EXPECT_EQ(entry.windowsLeft, 0);
  EXPECT_EQ(entry.outcome, "quitting");
  EXPECT_TRUE(entry.quit);
  EXPECT_EQ(desktop.terminateRequests(501), 1);
  expectNoEntriesFor(501);
}

TEST_F(EngineTest, AnAppGoneByTheTimeOfTheDecisionIsNotDecided) {
  startWithNotes();
  advanceTo(10);
  session.newLogLines();
  // Notes exits at the instant of the decision, before its termination notice has been handled.
  session.platform().mainQueue->asyncAfter(platform::Duration::seconds(0.3), [this] { desktop.quitApplication(501); });
  desktop.closeWindow("draft");
  advanceTo(11);
  EXPECT_THAT(session.newLogLines(), ElementsAre(at(10.3, "Notes  window closed — app already gone"), ""));
  // A batch dropped this way leaves a log line but no Activity entry, and the app is not asked to
  // terminate.
  EXPECT_TRUE(activity().empty());
  EXPECT_EQ(desktop.terminateRequests(501), 0);
  expectNoEntriesFor(501);
}

TEST_F(EngineTest, ClosesWithinAFractionOfASecondAreOneDecision) {
  startWithNotes();
  desktop.openWindow(windowSpec("notes2", 501, "Second"));
  desktop.openWindow(windowSpec("notes3", 501, "Third"));
  advanceTo(10);
  desktop.clickCloseButton("notes2", 0);
  desktop.runDue();
  desktop.closeWindow("notes2");
  // Falls inside the wait that began at 10. It joins the batch without pushing the decision back,
  // which still comes at 10.3 rather than 10.4.
  advanceTo(10.1);
  desktop.closeWindow("notes3");
  advanceTo(10.2);
  session.newLogLines();
  advanceTo(11);

  // One red-dot click is enough to give the whole batch that cause, though the second window
  // closed without one. Draft is still open, so last-window mode, the default, keeps the app.
  EXPECT_THAT(session.newLogLines(),
              ElementsAre(at(10.3, "Notes (com.example.Notes)  2 windows closed  ←  red dot"),
                          indented("windows remaining: 1"), indented("  · Draft  [AXStandardWindow]"),
                          indented("→ mode last-window: no action"), indented("→ mode red-dot:     WOULD QUIT"), ""));
  ASSERT_EQ(activity().size(), 1u);
  EXPECT_EQ(activity().front().outcome, "no action");
  EXPECT_EQ(activity().front().windowsLeft, 1);
}

TEST_F(EngineTest, ACloseAfterTheDecisionStartsItsOwnBatch) {
  startWithNotes();
  desktop.openWindow(windowSpec("notes2", 501, "Second"));
  advanceTo(10);
  desktop.closeWindow("notes2");
  // The first batch was decided at 10.3, so the close at 10.4 opens a new one, due at 10.7.
  advanceTo(10.4);
  desktop.closeWindow("draft");
  advanceTo(11);
  ASSERT_EQ(activity().size(), 2u);
  // Entries are newest first: index 1 is the close of Second, which left Draft open, and index 0
  // is the close of Draft.
  EXPECT_EQ(activity()[1].outcome, "no action");
  EXPECT_EQ(activity()[1].windowsLeft, 1);
  EXPECT_EQ(activity()[0].outcome, "quitting");
  EXPECT_EQ(activity()[0].cause, "not the red dot (cmd-W / menu / programmatic)");
}

TEST_F(EngineTest, AClickThatExpiredIsNotARedDotClose) {
  startWithNotes({"live = true", "arm = *", "mode = red-dot"});
  advanceTo(10);
  desktop.clickCloseButton("draft", modifier::shift);
  // A click counts for two seconds. This one was made at 10, so by 12.5 it can no longer make the
  // close a red-dot close.
  advanceTo(12.5);
  desktop.closeWindow("draft");
  advanceTo(13);
  ASSERT_EQ(activity().size(), 1u);
  // The stale record still lends its modifiers to the batch.
  EXPECT_EQ(activity().front().outcome, "shift held — kept running");
  EXPECT_EQ(activity().front().cause, "not the red dot (cmd-W / menu / programmatic)");
}

TEST_F(EngineTest, ACloseAtTheVeryEndOfTheClicksLifetimeIsARedDotClose) {
  startWithNotes({"arm = *", "mode = red-dot"});
  advanceTo(10);
  desktop.clickCloseButton("draft", 0);
  // Exactly two seconds after the click: the limit itself still counts for a close. For an app
  // that quits, the same instant already counts as expired.
  advanceTo(12);
  desktop.closeWindow("draft");
  advanceTo(13);
  ASSERT_EQ(activity().size(), 1u);
  EXPECT_EQ(activity().front().cause, "red dot");
}

TEST_F(EngineTest, ALaterClickInTheBatchLendsItsModifiers) {
  startWithNotes({"arm = *", "mode = red-dot"});
  desktop.openWindow(windowSpec("notes2", 501, "Second"));
  advanceTo(10);
  desktop.closeWindow("draft");
  advanceTo(10.1);
  // Comes 0.1 seconds after the first close, before the decision at 10.3. The first close had no
  // click, so both the cause and the shift key come from this one.
  desktop.clickCloseButton("notes2", modifier::shift);
  desktop.runDue();
  desktop.closeWindow("notes2");
  advanceTo(11);
  ASSERT_EQ(activity().size(), 1u);
  EXPECT_EQ(activity().front().cause, "red dot");
  EXPECT_EQ(activity().front().outcome, "shift held — kept running");
}

// Settings as they stand at the click and as rewritten before the decision, with the outcome that
// the later version must give.
struct EditCase {
  std::vector<std::string> before;
  std::vector<std::string> after;
  platform::ModifierFlags modifiers;
  std::string outcome;
};

// Test names and failure messages show the case, not its bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << "→ " << c.outcome; }

class SettingsEdit : public EngineTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(SettingsEdit, BetweenClickAndDecisionTakesEffect) {
  startWithNotes(GetParam().before);
  advanceTo(10);
  desktop.clickCloseButton("draft", GetParam().modifiers);
  advanceTo(10.1);
  // Written at 10.1, after the click and just before the close, whose decision is due at 10.4. The
  // outcome must follow this version, which shows that settings are read when deciding and not
  // when clicking.
  session.writeSettings(GetParam().after);
  desktop.closeWindow("draft");
  advanceTo(11);
  ASSERT_EQ(activity().size(), 1u);
  EXPECT_EQ(activity().front().outcome, GetParam().outcome);
}

// The first two rows make the same shift-click and differ in whether the edit adds or removes
// "escape = none", so the outcome turns on the file alone. The last row goes from paused with
// nothing armed to armed by name; a missing live line counts as live.
INSTANTIATE_TEST_SUITE_P(
    Edits, SettingsEdit,
    ::testing::Values(EditCase{{"arm = *"}, {"arm = *", "escape = none"}, modifier::shift, "quitting"},
                      EditCase{{"arm = *", "escape = none"}, {"arm = *"}, modifier::shift, "shift held — kept running"},
                      EditCase{{"arm = *"}, {"arm = *", "live = false"}, 0, "paused — would have quit"},
                      EditCase{{"arm = *"}, {"arm = *", "exclude = com.example.Notes"}, 0, "excluded — kept running"},
                      EditCase{{"live = false"}, {"arm = com.example.Notes"}, 0, "quitting"}));

TEST_F(EngineTest, TheNeverQuitListProtectsEvenWithTheEscapeKeyHeld) {
  // Finder is armed twice over, by the star and by name, and shift is held as well. The protection
  // must win over all of it, and the report ends before any mode verdict.
  session.writeSettings({"arm = *", "arm = com.apple.finder"});
  addApp({.pid = 300, .bundleID = "com.apple.finder", .name = "Finder"});
  desktop.openWindow(windowSpec("home", 300, "Home"));
  startEngine();
  advanceTo(10);
  desktop.clickCloseButton("home", modifier::shift);
  desktop.runDue();
  desktop.closeWindow("home");
  advanceTo(10.2);
  session.newLogLines();
  advanceTo(11);
  EXPECT_THAT(session.newLogLines(),
              ElementsAre(at(10.3, "Finder (com.apple.finder)  window closed  ←  red dot"),
                          indented("windows remaining: 0"), indented("→ EXCLUDED (never-quit list)"), ""));
  ASSERT_EQ(activity().size(), 1u);
  EXPECT_EQ(activity().front().outcome, "always protected");
  EXPECT_EQ(desktop.terminateRequests(300), 0);
}

TEST_F(EngineTest, ADisabledCloseButtonIsTheAppsOwnDoing) {
  startWithNotes();
  sim::WindowSpec panel = windowSpec("panel", 501, "Export");
  // With a disabled button the user can't have clicked it, so the close is put down to the app.
  // The report then gives that reason in place of the mode verdicts.
  panel.closeButton = sim::CloseButtonKind::disabled;
  desktop.openWindow(panel);
  advanceTo(10);
  session.newLogLines();
  desktop.closeWindow("panel");
  advanceTo(11);
  EXPECT_THAT(
      session.newLogLines(),
      ElementsAre(at(10.3, "Notes (com.example.Notes)  window closed  ←  undetermined — close button disabled"),
                  indented("windows remaining: 1"), indented("  · Draft  [AXStandardWindow]"),
                  indented("→ no action (close button was disabled — the app closed this window, not the user)"), ""));
}

TEST_F(EngineTest, AHungAppNeitherCrashesNorLeavesEntries) {
  startWithNotes();
  advanceTo(10);
  desktop.setHung(501, true);
  desktop.clickCloseButton("draft", 0);  // cached: found without asking the app
  desktop.runDue();
  desktop.closeWindow("draft");
  // Leaves the app hung for half a minute after the close before it quits, so that work held up by
  // the hang has time to run. Afterwards nothing about the app may remain.
  advanceTo(40);
  desktop.quitApplication(501);
  advanceTo(60);
  expectNoEntriesFor(501);
  // Notes was the one app being watched, so the whole table must be empty.
  EXPECT_TRUE(engine->watchers().empty());
}

// A window list that cannot be read is no proof that the last window went; a red-dot click still is.
struct UnreadableListCase {
  std::string mode;
  std::string name;
  std::vector<std::string> conclusion;  // after the mode lines
  std::string outcome;
};

// Test names and failure messages show the case, not its bytes.
void PrintTo(const UnreadableListCase& c, std::ostream* os) { *os << c.name; }

class UnreadableWindowListTest : public EngineTest, public ::testing::WithParamInterface<UnreadableListCase> {};

TEST_P(UnreadableWindowListTest, NeverCountsAsTheLastWindowGone) {
  startWithNotes({"live = true", "arm = *", "mode = " + GetParam().mode});
  desktop.openWindow(windowSpec("notes2", 501, "Second"));
  advanceTo(10);
  desktop.clickCloseButton("draft", 0);
  desktop.runDue();
  // Set after the click has been handled and before the close, so it is the count at decision time
  // that fails. Second is in fact still open.
  desktop.overrideAttribute(applicationTarget(501), "AXWindows", failure(platform::axerror::cannotComplete));
  desktop.closeWindow("draft");
  session.newLogLines();
  advanceTo(10.5);

  // These lines are the same in both modes. An unknown count makes the last-window verdict "no
  // action", while the red-dot verdict rests on the click and stands.
  std::vector<std::string> expected = {at(10.3, "Notes (com.example.Notes)  window closed  ←  red dot"),
                                       indented("windows remaining: unknown — its window list could not be read"),
                                       indented("→ mode last-window: no action"),
                                       indented("→ mode red-dot:     WOULD QUIT")};
  expected.insert(expected.end(), GetParam().conclusion.begin(), GetParam().conclusion.end());
  EXPECT_EQ(session.newLogLines(), expected);
  ASSERT_EQ(activity().size(), 1u);
  // An unknown count is stored as 0 in the entry, the same number as a real last close; the log
  // line is where it reads "unknown".
  EXPECT_EQ(activity().front().windowsLeft, 0);
  EXPECT_EQ(activity().front().outcome, GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, UnreadableWindowListTest,
    ::testing::Values(UnreadableListCase{"last-window", "LastWindowKeepsTheApp", {""}, "no action"},
                      UnreadableListCase{"red-dot",
                                         "RedDotStillQuits",
                                         {indented("→ QUITTING Notes — terminate() returned true"), ""},
                                         "quitting"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace dowsel::simtest
