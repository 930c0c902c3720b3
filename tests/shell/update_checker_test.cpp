#include "shell/update_checker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/desktop.h"
#include "sim_session.h"

namespace dowsel::simtest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// A check by the menu item on the simulated desktop, this build being 1.4 (build 140), against a server that
// answers at once.
class UpdateCheckerTest : public ::testing::Test {
 protected:
  UpdateCheckerTest() {
    desktop.setOwnBundleInfo("CFBundleShortVersionString", "1.4");
    desktop.setOwnBundleInfo("CFBundleVersion", "140");
    desktop.setTraceSink([this](const std::string& line) { trace.push_back(line); });
  }

  void check(const std::string& reply) {
    desktop.setServerReply(200, reply, platform::Duration::seconds(0.1));
    UpdateChecker::check(session.platform(), {});
    session.advance(0.2);
  }

  SimSession session;
  platform::sim::Desktop& desktop = session.desktop();
  std::vector<std::string> trace;
};

const std::string update150 = R"({"version": "1.5", "build": 150, "url": "https://dowsel.app/download/1.5"})";

// Asked to quit while "Dowsel 1.5 is available" shows, the program must not open the download on its way out.
TEST_F(UpdateCheckerTest, AnUpdateAlertEndedWithoutAChoiceIsNotNow) {
  desktop.endNextAlertUnanswered();
  check(update150);
  EXPECT_THAT(trace, ElementsAre("alert: Dowsel 1.5 is available", "  You have 1.4 (build 140).",
                                 "  [Download] [Not Now] → no answer"));
  EXPECT_THAT(session.logLines(), Not(Contains(HasSubstr("opening the download"))));
}

TEST_F(UpdateCheckerTest, AFailureAlertEndedWithoutAChoiceOpensNothing) {
  desktop.endNextAlertUnanswered();
  desktop.setServerFailure("The request timed out.", platform::Duration::seconds(0.1));
  UpdateChecker::check(session.platform(), {});
  session.advance(0.2);
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), "  [OK] [Open Changelog] → no answer");
}

// What the server sends is shown as data: one line per note, without the marks that reorder text, and no more
// than fits on the screen.
TEST_F(UpdateCheckerTest, TheServersTextsAreShownCleanedAndCapped) {
  std::string notes;
  for (int i = 1; i <= 30'000; ++i) notes += (i == 1 ? "\"" : ", \"") + std::to_string(i) + "\"";
  check(R"({"version": "1.5\u202Eexe.png", "build": 150, "url": "https://dowsel.app/download", "notes": [)"
        "\"photo\\u202Egnp.exe\", \"two\\nlines\\u0007\", \"" +
        std::string(200, 'x') + "\", " + notes + "]}");
  std::vector<std::string> expected{"alert: Dowsel 1.5exe.png is available",
                                    "  You have 1.4 (build 140).",
                                    "",
                                    "  What’s new:",
                                    "    •  photognp.exe",
                                    "    •  two lines",
                                    "    •  " + std::string(149, 'x') + "…"};
  for (int i = 1; i <= 7; ++i) expected.push_back("    •  " + std::to_string(i));
  expected.push_back("    …");
  expected.push_back("  [Download] [Not Now] → Download");
  expected.push_back("opened https://dowsel.app/download");
  EXPECT_THAT(trace, ElementsAreArray(expected));
}

TEST_F(UpdateCheckerTest, AVersionTooLongForTheTitleIsCut) {
  check(R"({"version": ")" + std::string(100, '9') + R"(", "build": 150, "url": "https://dowsel.app/download"})");
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.front(), "alert: Dowsel " + std::string(39, '9') + "… is available");
}

}  // namespace
}  // namespace dowsel::simtest
