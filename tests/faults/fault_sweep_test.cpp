/*
 * Replays one fixed session with bad accessibility answers injected, and checks rules that must
 * hold whatever was read: no surplus decisions, well-formed log lines, no leftover engine state
 * and no quit request without a decision. A run without faults first pins down the exact
 * decisions, and the sweep then repeats the session for each fault. Most rules are upper limits,
 * because a bad answer may make the engine miss a decision but must not make it invent one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fault_table.h"
#include "log_shape.h"
#include "standard_session.h"

namespace dowsel::simtest {
namespace {

// Counts the entries of one app; with quitOnly set, only those that decided to quit it.
int entriesFor(const std::vector<Activity::Entry>& entries, const std::string& app, bool quitOnly = false) {
  return static_cast<int>(std::count_if(entries.begin(), entries.end(), [&](const Activity::Entry& entry) {
    return entry.app == app && (!quitOnly || entry.quit);
  }));
}

// Runs the whole session and checks what must hold whatever the accessibility API answers.
void runAndCheck(const std::optional<Injection>& injection) {
  StandardSession s(injection);
  const auto& steps = StandardSession::steps();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i) + ": " + steps[i].name);
    // The entries that step i adds are those past this index, which needs a list that is oldest
    // first and only grows at its end.
    const std::size_t before = s.activity().size();
    s.runStep(i);
    const std::vector<Activity::Entry> recorded(s.activity().begin() + static_cast<std::ptrdiff_t>(before),
                                                s.activity().end());
    for (const char* app : {"Notes", "Editor", "Mail"}) {
      // An app may get one entry in a step listed as deciding for it, and none in other steps.
      const bool decides = std::ranges::find(steps[i].deciding, app) != steps[i].deciding.end();
      EXPECT_LE(entriesFor(recorded, app), decides ? 1 : 0) << app << ": more activity entries than batches";
    }
  }

  // Compared with an empty list instead of tested with empty(), so that a failure prints the
  // offending lines.
  EXPECT_EQ(malformedLogLines(s.session().logLines()), std::vector<std::string>{});

  // By the end of the last step the engine must have let go of all it kept per app and per click.
  // A fault that makes it miss a notification must not leave an entry behind.
  const Engine& engine = s.engine();
  EXPECT_TRUE(engine.watchers().empty()) << engine.watchers().size() << " watchers left";
  EXPECT_TRUE(engine.pending().empty()) << engine.pending().size() << " pending reports left";
  EXPECT_TRUE(engine.recentClicks().empty()) << engine.recentClicks().size() << " click records left";
  EXPECT_TRUE(engine.lastTerminateAttempt().empty()) << engine.lastTerminateAttempt().size() << " attempts left";

  // Whatever a read answers, an app that is not armed is never asked to quit, and an armed one only by a decision.
  EXPECT_EQ(s.desktop().terminateRequests(StandardSession::editorPID), 0);
  // Not an equality: a decision to quit can be recorded without a counted request, for example
  // when an earlier request was made moments before.
  EXPECT_LE(s.desktop().terminateRequests(StandardSession::notesPID), entriesFor(s.activity(), "Notes", true));
  EXPECT_LE(s.desktop().terminateRequests(StandardSession::mailPID), entriesFor(s.activity(), "Mail", true));
  EXPECT_FALSE(s.desktop().ownTerminationRequested());
}

TEST(StandardSessionTest, WithoutFaultsDecidesEveryBatchAsTheSettingsSay) {
  StandardSession s;
  for (std::size_t i = 0; i < StandardSession::steps().size(); ++i) s.runStep(i);

  struct Expected {
    std::string app, cause;
    int windowsLeft;
    std::string outcome;
  };
  // Oldest first. The rows show quitting by last window: a red dot with 2 windows left gives no
  // action, while Mail quits at 0 without a red dot. Editor at 0 is not armed.
  const std::vector<Expected> expected = {
      {"Editor", "red dot", 2, "no action"},
      {"Notes", "not the red dot (cmd-W / menu / programmatic)", 1, "no action"},
      {"Editor", "red dot — after a dialog", 1, "no action"},
      {"Editor", "red dot — after a dialog", 0, "not armed"},
      {"Notes", "red dot", 0, "quitting"},
      {"Mail", "not the red dot (cmd-W / menu / programmatic)", 0, "quitting"},
  };
  // Stops here when the sizes differ, since the loop indexes both lists.
  ASSERT_EQ(s.activity().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(s.activity()[i].app, expected[i].app);
    EXPECT_EQ(s.activity()[i].cause, expected[i].cause);
    EXPECT_EQ(s.activity()[i].windowsLeft, expected[i].windowsLeft);
    EXPECT_EQ(s.activity()[i].outcome, expected[i].outcome);
  }
  EXPECT_EQ(s.desktop().terminateRequests(StandardSession::notesPID), 1);
  EXPECT_EQ(s.desktop().terminateRequests(StandardSession::mailPID), 1);
  const std::vector<std::string> lines = s.session().logLines();
  EXPECT_EQ(countMessages(lines, "→ QUITTING Notes — terminate() returned true"), 1);
  EXPECT_EQ(countMessages(lines, "→ QUITTING Mail — terminate() returned true"), 1);
  // The sweep's own checks must pass without a fault, or its failures would say nothing about the
  // faults.
  runAndCheck(std::nullopt);
}

class FaultSweep : public ::testing::TestWithParam<Fault> {};

TEST_P(FaultSweep, TheSessionHoldsTogether) {
  {
    SCOPED_TRACE("injected into every read");
    // Without a step, the fault answers every matching read for the whole session.
    runAndCheck(Injection{GetParam(), std::nullopt});
  }
  // A single bad answer can do other harm than a constant one, since the reads after it succeed
  // and may disagree with it. Starting at each step in turn moves it through the session, so each
  // fault costs one run more than there are steps.
  for (std::size_t step = 0; step < StandardSession::steps().size(); ++step) {
    SCOPED_TRACE("injected into one read of each object, from step " + std::to_string(step) + " (" +
                 StandardSession::steps()[step].name + ") on");
    runAndCheck(Injection{GetParam(), step});
  }
}

INSTANTIATE_TEST_SUITE_P(Reads, FaultSweep, ::testing::ValuesIn(allFaults()),
                         [](const ::testing::TestParamInfo<Fault>& info) { return faultName(info.param); });

}  // namespace
}  // namespace dowsel::simtest
