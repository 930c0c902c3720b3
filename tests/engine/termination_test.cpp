/*
 * Drives a simulated Notes app through red-dot closes and checks what follows a decision to quit:
 * the request, its cool-down, its verification and the closes it causes. Each test picks how the
 * app reacts, moves virtual time to exact moments and compares log lines. Reading the new lines
 * also uses them up, so the place of each read sets the period an expectation covers. A close at
 * 10 s leads to a request at 10.3 s.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine_fixture.h"

namespace dowsel::simtest {
namespace {

using platform::Duration;
using ::testing::ElementsAre;

class TerminationTest : public EngineTest {
 protected:
  // Red-dot mode, so that every red-dot close of Notes asks it to quit.
  void startNotes(sim::QuitResponse response, Duration quitAfter = Duration::seconds(0.5)) {
    session.writeSettings({"arm = *", "mode = red-dot"});
    addApp({.pid = 501, .bundleID = "com.example.Notes", .name = "Notes", .quitAfter = quitAfter, .quit = response});
    for (const char* id : {"w1", "w2", "w3"}) desktop.openWindow(windowSpec(id, 501, id));
    startEngine();
  }

  // The click is delivered before the window closes, so that the close can be matched to it. The
  // caller must then move the clock for the decision to be made.
  void redDotClose(const std::string& id) {
    desktop.clickCloseButton(id, 0);
    desktop.runDue();
    desktop.closeWindow(id);
  }
};

struct CoolDownCase {
  double gap;
  int requests;
  std::string secondLine;
};

// Test names and failure messages show the case, not its bytes.
void PrintTo(const CoolDownCase& c, std::ostream* os) { *os << c.gap << " s apart"; }

class CoolDown : public TerminationTest, public ::testing::WithParamInterface<CoolDownCase> {};

// The limit itself is outside the cool-down: closes at 10 and 19.9 give one request, closes at 10
// and 20 give two.
TEST_P(CoolDown, SkipsASecondRequestWithinTenSeconds) {
  startNotes(sim::QuitResponse::declines);
  advanceTo(10);
  redDotClose("w1");
  advanceTo(10 + GetParam().gap);
  // Drops the first close's lines, whose own QUITTING line would otherwise be counted with the
  // second's.
  session.newLogLines();
  redDotClose("w2");
  advanceTo(10.5 + GetParam().gap);

  const auto lines = session.newLogLines();
  EXPECT_EQ(countLines(lines, indented(GetParam().secondLine)), 1);
  EXPECT_EQ(desktop.terminateRequests(501), GetParam().requests);
  // A close whose request is skipped still leaves an entry, so the size is the same in every case.
  ASSERT_EQ(activity().size(), 2u);
  EXPECT_EQ(activity().front().outcome, "quitting");
  EXPECT_TRUE(activity().front().quit);
}

INSTANTIATE_TEST_SUITE_P(Gaps, CoolDown,
                         ::testing::Values(CoolDownCase{3, 1, "→ skipped (quit already attempted moments ago)"},
                                           CoolDownCase{9.9, 1, "→ skipped (quit already attempted moments ago)"},
                                           CoolDownCase{10, 2, "→ QUITTING Notes — terminate() returned true"},
                                           CoolDownCase{12, 2, "→ QUITTING Notes — terminate() returned true"}));

// Asked at 10.3, Notes is gone at 15.3, and the check at 16.3 is the first to come after that.
TEST_F(TerminationTest, AnAppThatTakesFiveSecondsIsSeenGoneAtTheThirdCheck) {
  startNotes(sim::QuitResponse::honours, Duration::seconds(5));
  advanceTo(10);
  redDotClose("w1");
  advanceTo(16.2);
  // This read also takes away the lines up to 16.2, so the exact match below sees just the later
  // ones.
  EXPECT_EQ(countLines(session.newLogLines(), at(16.3, "   Notes quit cleanly")), 0);
  advanceTo(40);
  const auto lines = session.newLogLines();
  EXPECT_THAT(lines, ElementsAre(at(16.3, "   Notes quit cleanly")));
}

struct DeclineCase {
  sim::QuitResponse response;
  std::string requestLine;
};

// Test names and failure messages show the case, not its bytes.
void PrintTo(const DeclineCase& c, std::ostream* os) { *os << c.requestLine; }

class Declined : public TerminationTest, public ::testing::WithParamInterface<DeclineCase> {};

// The deadline is 20 s after the request at 10.3. Reading at 30.2 clears the earlier lines, and
// the exact match up to 120 shows that nothing more is logged.
TEST_P(Declined, IsLoggedAtTheDeadlineAndLeftAlone) {
  startNotes(GetParam().response);
  advanceTo(10);
  redDotClose("w1");
  advanceTo(30.2);
  EXPECT_EQ(countLines(session.newLogLines(), indented(GetParam().requestLine)), 1);
  advanceTo(120);
  EXPECT_THAT(session.newLogLines(),
              ElementsAre(at(30.3, "   Notes is still running after 20s — it declined the quit. Left alone.")));
  // A request that terminate() turns down is logged but not counted by the desktop.
  EXPECT_EQ(desktop.terminateRequests(501), GetParam().response == sim::QuitResponse::refuses ? 0 : 1);
  EXPECT_TRUE(desktop.isRunning(501));
}

INSTANTIATE_TEST_SUITE_P(
    Responses, Declined,
    ::testing::Values(DeclineCase{sim::QuitResponse::declines, "→ QUITTING Notes — terminate() returned true"},
                      DeclineCase{sim::QuitResponse::refuses, "→ QUITTING Notes — terminate() returned false"}));

// The lines that hold the text anywhere.
long carrying(const std::vector<std::string>& lines, std::string_view text) {
  return std::count_if(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// The app closes its other windows on the quit request and ends: those closes are the quit's. A window closed by
// its own red dot meanwhile is still the user's and decided.
TEST_F(TerminationTest, WindowsClosingOnTheQuitRequestAreNoDecisionOfTheirOwn) {
  // The app ends 0.3 s after the request, at 10.6, so the closes at 10.35 fall in between.
  startNotes(sim::QuitResponse::honours, Duration::seconds(0.3));
  advanceTo(10);
  redDotClose("w1");
  advanceTo(10.35);
  desktop.closeWindow("w2");
  desktop.closeWindow("w3");
  advanceTo(20);
  const auto lines = session.newLogLines();
  EXPECT_EQ(carrying(lines, "quit on its own"), 0) << ::testing::PrintToString(lines);
  EXPECT_EQ(carrying(lines, "window closed"), 1) << ::testing::PrintToString(lines);
  EXPECT_EQ(countLines(lines, at(12.3, "   Notes quit cleanly")), 1) << ::testing::PrintToString(lines);
  EXPECT_EQ(activity().size(), 1u);
}

TEST_F(TerminationTest, ARedDotCloseWhileTheQuitIsVerifiedIsStillDecided) {
  startNotes(sim::QuitResponse::declines);
  advanceTo(10);
  redDotClose("w1");
  advanceTo(11);
  desktop.closeWindow("w3");  // closing on the request
  advanceTo(12);
  redDotClose("w2");
  advanceTo(13);
  const auto lines = session.newLogLines();
  // The close of w3 had no click and is put down to the quit, which leaves w1 and w2. The decision
  // for w2 comes 2 s after the first, inside the cool-down.
  EXPECT_EQ(carrying(lines, "window closed"), 2) << ::testing::PrintToString(lines);
  EXPECT_EQ(countLines(lines, indented("→ skipped (quit already attempted moments ago)")), 1)
      << ::testing::PrintToString(lines);
}

}  // namespace
}  // namespace dowsel::simtest
