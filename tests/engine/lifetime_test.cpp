/*
 * Drops the engine while something it started is still alive or due, then runs the simulated clock
 * on and requires silence. Each test brings the engine to a known moment, drains the log with
 * newLogLines, resets the engine, advances and looks at the log again. The drain matters because
 * newLogLines returns what came since its previous call, so lines the engine wrote while alive do
 * not count.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "engine_fixture.h"

namespace dowsel::simtest {
namespace {

TEST_F(EngineTest, AWatcherKeptPastItsEngineReportsToNobody) {
  startWithNotes();
  advanceTo(10);
  // This shared_ptr keeps the watcher alive after the engine has let go of its own, so the desktop
  // still has someone to notify.
  const std::shared_ptr<AppWatcher> kept = engine->watchers().at(501);
  engine.reset();
  session.newLogLines();
  desktop.closeWindow("draft");  // reaches the kept watcher, whose engine is gone
  advanceTo(12);
  EXPECT_TRUE(session.newLogLines().empty());
  EXPECT_EQ(kept->trackedWindowCount(), 0u);
  EXPECT_EQ(desktop.terminateRequests(501), 0);
}

// Each case sets off one kind of delayed step of the engine, which is then dropped before the step runs.
struct DelayedStepCase {
  std::string name;
  std::function<void(sim::Desktop&)> setOff;
};

void PrintTo(const DelayedStepCase& c, std::ostream* os) { *os << c.name; }

class DelayedStepOfAGoneEngine : public EngineTest, public ::testing::WithParamInterface<DelayedStepCase> {};

TEST_P(DelayedStepOfAGoneEngine, DoesNothing) {
  startWithNotes({"live = true", "arm = *", "mode = red-dot"});
  desktop.openWindow(windowSpec("sheeted", 501, "Sheeted"));
  advanceTo(10);
  GetParam().setOff(desktop);
  // Runs only what is due at 10 s, so the delayed step is still waiting when the engine goes. The
  // activity list is not drained, so its emptiness below also shows that no decision was made
  // before the reset.
  desktop.runDue();
  session.newLogLines();
  engine.reset();
  advanceTo(60);
  EXPECT_TRUE(session.newLogLines().empty());
  EXPECT_TRUE(activity().empty());
  EXPECT_EQ(desktop.terminateRequests(501), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, DelayedStepOfAGoneEngine,
                         ::testing::Values(DelayedStepCase{"TheBatchReport",
                                                           [](sim::Desktop& desktop) {
                                                             desktop.clickCloseButton("draft", 0);
                                                             // The click has to be handled while the window still
                                                             // exists; the close then starts the wait for the
                                                             // report.
                                                             desktop.runDue();
                                                             desktop.closeWindow("draft");
                                                           }},
                                           DelayedStepCase{"TheBlockedCloseCheck",
                                                           [](sim::Desktop& desktop) {
                                                             desktop.addSheet("sheeted");
                                                             desktop.clickCloseButton("sheeted", 0);
                                                           }},
                                           DelayedStepCase{"TheAttachAfterALaunch",
                                                           [](sim::Desktop& desktop) {
                                                             desktop.addApplication({.pid = 502,
                                                                                     .bundleID = "com.example.Mail",
                                                                                     .name = "Mail"});
                                                           }}),
                         [](const auto& info) { return info.param.name; });

// The request was sent; what became of it is no longer anyone's to report.
TEST_F(EngineTest, TheVerificationOfAGoneEngineReportsNothing) {
  startWithNotes();
  advanceTo(10);
  desktop.closeWindow("draft");
  // By 0.3 s after the close the request is out but its result is not yet logged, and the engine
  // goes in between. The app still ends before 40 s, because quitting is the simulated app's own
  // doing.
  advanceTo(10.3);
  EXPECT_EQ(desktop.terminateRequests(501), 1);
  session.newLogLines();
  engine.reset();
  advanceTo(40);
  EXPECT_TRUE(session.newLogLines().empty());
  EXPECT_FALSE(desktop.isRunning(501));
}

}  // namespace
}  // namespace dowsel::simtest
