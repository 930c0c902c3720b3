/*
 * Covers the engine's life around its apps: starting, attaching to those already running or
 * launched later, and forgetting them when they quit. Watchers, pending closes, recent clicks and
 * quit attempts are kept per app, and a termination must clear them all, whatever stage a close
 * had reached. The tests place a launch, click or quit at a chosen second and then check both the
 * log and those tables.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "core/config.h"
#include "engine_fixture.h"

namespace dowsel::simtest {
namespace {

using platform::ActivationPolicy;
using ::testing::ElementsAre;

TEST_F(EngineTest, ConstructionDoesNothing) {
  addApp({.pid = 501, .bundleID = "com.example.Notes", .name = "Notes"});
  desktop.runDue();
  // Creation alone must write no log and make no accessibility call, even with an app running and
  // two seconds gone by; that work waits for start().
  engine = Engine::create(session.platform());
  advanceTo(2);
  EXPECT_TRUE(engine->watchers().empty());
  EXPECT_TRUE(session.logLines().empty());
  EXPECT_EQ(desktop.accessibilityCallCount(), 0u);
}

TEST_F(EngineTest, StartListsTheAppsItAttachesTo) {
  addApp({.pid = 501, .bundleID = "com.example.Notes", .name = "Notes"});
  desktop.openWindow(windowSpec("n1", 501, "One"));
  desktop.openWindow(windowSpec("n2", 501, "Two"));
  // Apps 502 and 503 lack a bundle ID and a name, to show what the list prints instead: "(no
  // bundle id)" and "?".
  addApp({.pid = 502, .bundleID = std::nullopt, .name = "Scratch"});
  addApp({.pid = 503, .bundleID = "com.example.anon", .name = std::nullopt});
  desktop.openWindow(windowSpec("a1", 503, "Only"));
  addApp({.pid = 504, .bundleID = "com.example.helper", .name = "Helper", .policy = ActivationPolicy::accessory});
  addApp({.pid = 505, .bundleID = "com.example.daemon", .name = "Daemon", .policy = ActivationPolicy::prohibited});
  addApp({.pid = 506, .bundleID = "com.example.locked", .name = "Locked", .observerFails = true});
  // Left out of the count, like the accessory and prohibited apps. Locked does count among the 4,
  // since it is tried, but its observer fails and it gets a cross and no watcher.
  addApp({.pid = 0, .bundleID = "com.example.zero", .name = "Zero"});
  startEngine();

  // First run: the engine writes the template, which arms every app.
  EXPECT_THAT(
      session.logLines(),
      ElementsAre(at(0, "LIVE — mode last-window — all apps"), indented("config: " + Config::path()), "",
                  at(0, "attaching to 4 foreground apps"), indented("  ✓ Notes  (com.example.Notes)  2 windows"),
                  indented("  ✓ Scratch  (no bundle id)  0 windows"), indented("  ✓ ?  (com.example.anon)  1 windows"),
                  indented("  ✗ Locked  (com.example.locked)  —"),
                  indented("armed — closing the last window of an armed app WILL quit it"), ""));
  std::vector<platform::ProcessId> watched;
  for (const auto& [pid, watcher] : engine->watchers()) watched.push_back(pid);
  EXPECT_THAT(watched, ElementsAre(501, 502, 503));
  // The watcher keeps a placeholder for the missing ID, worded differently from the log's "(no
  // bundle id)".
  EXPECT_EQ(engine->watchers().at(502)->bundleID(), "<none>");
}

struct ArmingCase {
  std::vector<std::string> settings;
  std::string closingLine;
};

// Test names and failure messages show the case, not its bytes.
void PrintTo(const ArmingCase& c, std::ostream* os) { *os << c.closingLine; }

class StartClosingLine : public EngineTest, public ::testing::WithParamInterface<ArmingCase> {};

TEST_P(StartClosingLine, SaysWhetherAnythingCanBeQuit) {
  session.writeSettings(GetParam().settings);
  startEngine();
  const auto lines = session.logLines();
  // Guards the index below: the size is unsigned, so subtracting 2 from a shorter list would wrap
  // around.
  ASSERT_GE(lines.size(), 2u);
  // The start report ends with a blank line, which makes the closing line the last but one.
  EXPECT_EQ(lines[lines.size() - 2], indented(GetParam().closingLine));
  EXPECT_EQ(lines.back(), "");
}

const std::string armedLine = "armed — closing the last window of an armed app WILL quit it";
const std::string idleLine = "close some windows — nothing will be quit";

// The armed line needs both halves: live must be on, and something must be armed, by star or by
// name. The other rows each lack one of them.
INSTANTIATE_TEST_SUITE_P(Settings, StartClosingLine,
                         ::testing::Values(ArmingCase{{"live = true", "arm = *"}, armedLine},
                                           ArmingCase{{"live = true", "arm = com.example.Notes"}, armedLine},
                                           ArmingCase{{"live = true"}, idleLine},
                                           ArmingCase{{"live = false", "arm = *"}, idleLine},
                                           ArmingCase{{"live = false", "arm = com.example.Notes"}, idleLine}));

TEST_F(EngineTest, AttachesHalfASecondAfterALaunch) {
  startWithNotes();
  session.newLogLines();
  addApp({.pid = 601, .bundleID = "com.example.Mail", .name = "Mail"});
  addApp({.pid = 602, .bundleID = "com.example.nameless", .name = std::nullopt});
  // The launches happen at 0, so 0.4 is just before the half-second delay ends and 0.5 is its
  // exact end.
  advanceTo(0.4);
  EXPECT_FALSE(engine->watchers().contains(601));
  advanceTo(0.5);
  EXPECT_TRUE(engine->watchers().contains(601));
  EXPECT_TRUE(engine->watchers().contains(602));
  // An app without a name is announced by its pid.
  EXPECT_THAT(session.newLogLines(), ElementsAre(at(0.5, "now watching Mail"), at(0.5, "now watching pid 602")));
}

TEST_F(EngineTest, NeverWatchesWhatTheSelectionRuleRejects) {
  startWithNotes();
  session.newLogLines();
  // Each app here is turned down for a different reason: its policy, a negative pid, or an
  // observer that can't be made.
  addApp({.pid = 601, .bundleID = "com.example.helper", .name = "Helper", .policy = ActivationPolicy::accessory});
  addApp({.pid = 602, .bundleID = "com.example.daemon", .name = "Daemon", .policy = ActivationPolicy::prohibited});
  addApp({.pid = -3, .bundleID = "com.example.negative", .name = "Negative"});
  addApp({.pid = 603, .bundleID = "com.example.locked", .name = "Locked", .observerFails = true});
  // Well past the half-second delay, so a wrong attachment would show by now. Only Notes is left
  // in the table, and even the failed observer is not logged, unlike at start.
  advanceTo(2);
  EXPECT_THAT(engine->watchers(), ::testing::SizeIs(1));
  EXPECT_TRUE(session.newLogLines().empty());
}

TEST_F(EngineTest, ALaunchFollowedByAQuickQuitLeavesNothingBehind) {
  startWithNotes();
  session.newLogLines();
  addApp({.pid = 601, .bundleID = "com.example.Mail", .name = "Mail"});
  // The app quits before its attachment falls due at 0.5, so the delayed step finds it gone and
  // must neither watch nor announce it.
  advanceTo(0.2);
  desktop.quitApplication(601);
  advanceTo(2);
  expectNoEntriesFor(601);
  EXPECT_TRUE(session.newLogLines().empty());
}

TEST_F(EngineTest, ATerminationRemovesEveryEntryOfTheApp) {
  // Red-dot mode is needed because Second stays open: last-window mode would keep the app, and
  // there would be no quit attempt to clear.
  startWithNotes({"live = true", "arm = *", "mode = red-dot"});
  desktop.openWindow(windowSpec("second", 501, "Second"));
  advanceTo(6);
  desktop.clickCloseButton("draft", 0);
  desktop.runDue();
  desktop.closeWindow("draft");
  advanceTo(6.3);  // decided: quitting, which the app takes half a second to do
  ASSERT_TRUE(engine->lastTerminateAttempt().contains(501));
  // Clicked while the app is on its way out, so that a recent click is on record when the
  // termination arrives, besides the watcher and the quit attempt.
  desktop.clickCloseButton("second", 0);
  desktop.runDue();
  ASSERT_FALSE(engine->recentClicks().empty());
  advanceTo(7);
  expectNoEntriesFor(501);
}

TEST_F(EngineTest, AnAppQuittingWithACloseInFlightGetsNoDecision) {
  startWithNotes();
  advanceTo(10);
  session.newLogLines();
  desktop.closeWindow("draft");
  // The close at 10 would be decided at 10.3. The quit at 10.1 comes first, so the batch is
  // dropped and the log line carries the time of the quit.
  advanceTo(10.1);
  desktop.quitApplication(501);
  advanceTo(11);
  EXPECT_THAT(session.newLogLines(),
              ElementsAre(at(10.1, "Notes quit on its own while a close was in flight — nothing to do"), ""));
  EXPECT_TRUE(activity().empty());
  expectNoEntriesFor(501);
}

TEST_F(EngineTest, AnAppQuittingRightAfterItsRedDotWasClickedSaysSo) {
  startWithNotes();
  advanceTo(10);
  desktop.clickCloseButton("draft", 0);
  // Half a second after the click, well within its two seconds. No window close was reported, so
  // the click alone counts as a close in flight and adds the second line.
  advanceTo(10.5);
  session.newLogLines();
  desktop.quitApplication(501);
  advanceTo(11);
  EXPECT_THAT(
      session.newLogLines(),
      ElementsAre(at(10.5, "Notes quit on its own while a close was in flight — nothing to do"),
                  indented("(its red dot was clicked; the app terminates itself when its last window closes)"), ""));
  EXPECT_TRUE(activity().empty());
  expectNoEntriesFor(501);
}

TEST_F(EngineTest, AnExpiredClickIsDroppedSilentlyWhenItsAppQuits) {
  startWithNotes();
  advanceTo(10);
  desktop.clickCloseButton("draft", 0);
  advanceTo(12);  // the click's expiry: no longer in flight
  // Expired but still stored: the entry is not removed by time alone here, so the termination has
  // to clear it.
  ASSERT_EQ(engine->recentClicks().size(), 1u);
  session.newLogLines();
  desktop.quitApplication(501);
  advanceTo(14);
  EXPECT_TRUE(session.newLogLines().empty());
  expectNoEntriesFor(501);
}

}  // namespace
}  // namespace dowsel::simtest
