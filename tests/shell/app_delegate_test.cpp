/*
 * Launches AppDelegate on a simulated desktop and checks what it logs, registers and starts. Each
 * test first sets up what the launch will meet (settings, access, a failing login item, another
 * copy), then calls launch() and reads the session's log lines. The clock is the simulated one,
 * moved on with advanceBy, so the times in the expected lines are exact. The delegate is either
 * started at once, left waiting for access, or made to hand over to a copy already running.
 */
#include "shell/app_delegate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/log.h"
#include "platform/sim/desktop.h"
#include "sim_session.h"

namespace dowsel::simtest {
namespace {

using ::testing::ElementsAre;
namespace sim = platform::sim;

const std::string grantedLine = "Accessibility access granted — starting.";
const std::string waitingLine = "Accessibility access not granted — waiting for it.";

class AppDelegateTest : public ::testing::Test {
 protected:
  // As the program's entry does: accessory mode, then the delegate, then the launch.
  void launch() {
    desktop.runDue();
    delegate = AppDelegate::install(session.platform(), {});
    delegate->applicationDidFinishLaunching();
    // Runs what the launch left due without moving the clock on, so the lines of an immediate
    // start are expected at 0 s.
    desktop.runDue();
  }

  // The order of these members matters: the delegate is declared last and so destroyed first,
  // while the session and the desktop it was installed on still exist.
  SimSession session;
  sim::Desktop& desktop = session.desktop();
  std::unique_ptr<AppDelegate> delegate;
};

// The engine's "attaching to" lines written at the given time: one per start.
std::vector<std::string> startupOf(const std::vector<std::string>& lines, double seconds) {
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    // rfind limited to position 0 is a prefix test: whatever follows "attaching to " is left open.
    if (line.rfind(at(seconds, "attaching to "), 0) == 0) found.push_back(line);
  }
  return found;
}

TEST_F(AppDelegateTest, TheFirstRunWritesTheTemplateAndRegistersTheLoginItem) {
  launch();
  const auto lines = session.logLines();
  // Stops the test when fewer than five lines came: begin() + 5 below would otherwise run past the
  // end.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 5),
              ElementsAre("", at(0, "Dowsel"), indented("log file: " + Log::path()),
                          at(0, "first run — enabled, and set to start at login"),
                          at(0, "LIVE — mode last-window — all apps")));
  EXPECT_EQ(desktop.loginItemRegistrations(), 1);
  EXPECT_EQ(countLines(lines, at(0, waitingLine)), 0);
  EXPECT_EQ(startupOf(lines, 0).size(), 1u);
}

TEST_F(AppDelegateTest, ALaterRunLeavesTheSettingsAndTheLoginItemAlone) {
  // A settings file that exists before the launch makes this a later run, so neither the first-run
  // line nor a login item is expected.
  session.writeSettings({"live = false"});
  launch();
  const auto lines = session.logLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_THAT(
      std::vector<std::string>(lines.begin(), lines.begin() + 4),
      ElementsAre("", at(0, "Dowsel"), indented("log file: " + Log::path()), at(0, "DRY RUN — nothing will be quit")));
  EXPECT_EQ(desktop.loginItemRegistrations(), 0);
}

TEST_F(AppDelegateTest, AFailedLoginItemIsLoggedAndTheLaunchGoesOn) {
  desktop.setLoginItemFailure("Operation not permitted");
  launch();
  const auto lines = session.logLines();
  EXPECT_EQ(countLines(lines, at(0, "could not set start at login on first run: Operation not permitted")), 1);
  EXPECT_EQ(startupOf(lines, 0).size(), 1u);
}

TEST_F(AppDelegateTest, WithoutAccessAccessItWaitsAndStartsOnceGranted) {
  session.writeSettings({"arm = *"});
  desktop.addApplication({.pid = 501, .bundleID = "com.example.Notes", .name = "Notes"});
  desktop.setTrusted(false);
  launch();
  // The exact list below shows that waiting adds no lines of its own. Access granted now, at 3.5
  // s, is noticed at 4 s, the time the later lines carry.
  desktop.advanceBy(platform::Duration::seconds(3.5));
  EXPECT_TRUE(delegate->engine().watchers().empty());
  EXPECT_THAT(session.logLines(),
              ElementsAre("", at(0, "Dowsel"), indented("log file: " + Log::path()), at(0, waitingLine)));

  desktop.setTrusted(true);
  desktop.advanceBy(platform::Duration::seconds(10));
  const auto lines = session.logLines();
  EXPECT_EQ(countLines(lines, at(4, grantedLine)), 1);
  EXPECT_EQ(countLines(lines, at(4, "LIVE — mode last-window — all apps")), 1);
  EXPECT_EQ(startupOf(lines, 4).size(), 1u);
  // Four lines from before the grant, the granted line, then seven of the start-up, the LIVE and
  // "attaching to" lines among them: 12 in all, still so at 13.5 s.
  EXPECT_EQ(lines.size(), 4u + 1u + 7u) << "no line after the engine's start-up";
  EXPECT_TRUE(delegate->engine().watchers().contains(501));
}

TEST_F(AppDelegateTest, ATickAfterTheDelegateIsGoneDoesNothing) {
  session.writeSettings({"arm = *"});
  desktop.setTrusted(false);
  launch();
  // Destroyed while still waiting: were a pending tick to reach the delegate after this, the grant
  // below would start the engine.
  delegate.reset();
  desktop.setTrusted(true);
  desktop.advanceBy(platform::Duration::seconds(3));
  const auto lines = session.logLines();
  EXPECT_EQ(countMessages(lines, grantedLine), 0);
  EXPECT_EQ(lines.size(), 4u) << "the header and the waiting line only: no engine start";
  EXPECT_EQ(desktop.accessibilityCallsByOperation().count("createObserver"), 0u);
}

TEST_F(AppDelegateTest, ASecondCopyHandsOverToTheFirstAndLogsNothing) {
  // The other copy, known by the program's own bundle identifier, has to be running before
  // launch().
  desktop.addApplication({.pid = 900, .bundleID = sim::Desktop::ownBundleID, .name = "Dowsel"});
  launch();
  desktop.advanceBy(platform::Duration::seconds(2));
  EXPECT_TRUE(desktop.ownTerminationRequested());
  EXPECT_TRUE(session.logLines().empty());
  EXPECT_FALSE(std::filesystem::exists(Config::path()));
  EXPECT_EQ(desktop.loginItemRegistrations(), 0);
}

TEST_F(AppDelegateTest, TheProgramItselfIsNotAnotherCopy) {
  launch();
  EXPECT_FALSE(desktop.ownTerminationRequested());
  EXPECT_FALSE(session.logLines().empty());
}

}  // namespace
}  // namespace dowsel::simtest
