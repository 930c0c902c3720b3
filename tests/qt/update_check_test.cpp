/*
 * Sends the update check from the simulated desktop over real HTTP to a local server and reads the
 * outcome from the log. The fixture swaps a NetworkSession into the desktop's platform and gives
 * the app version 1.4, build 140. Each case then supplies a canned reply, check() runs both event
 * loops until an alert is traced, and the test looks for the expected message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "event_loop.h"
#include "local_http_server.h"
#include "platform/qt/network_session.h"
#include "shell/update_checker.h"
#include "shell/update_reply.h"
#include "sim_session.h"

namespace dowsel::qttest {
namespace {

using simtest::countMessages;

// The update check on the simulated desktop, its requests going over HTTP to a server of the test's own.
class UpdateCheckOverHttpTest : public ::testing::Test {
 protected:
  UpdateCheckOverHttpTest() {
    platform_.urlSession = &network_;
    platform::bind(platform_);
    desktop_.setOwnBundleInfo("CFBundleShortVersionString", "1.4");
    desktop_.setOwnBundleInfo("CFBundleVersion", "140");
    desktop_.setTraceSink([this](const std::string& line) { trace_.push_back(line); });
  }
  // The desktop's own binding back, for its teardown to find.
  ~UpdateCheckOverHttpTest() override { platform::bind(session_.platform()); }

  // Checks against the server until an alert has been shown.
  void check(const LocalHttpServer& server) {
    const std::string base = "http://localhost:" + std::to_string(server.port());
    session_.writeSettings({"api = " + base});
    // Anything else would send the check to the product's real site.
    ASSERT_EQ(Config::load().apiBase, base);
    // The reply arrives through Qt's event loop, but the desktop's queue moves only when it is
    // driven, so the wait below is given runDue() as well.
    UpdateChecker::check(platform_, {});
    ASSERT_TRUE(
        runEventsUntil([this] { return alertShown(); }, std::chrono::seconds(10), [this] { desktop_.runDue(); }))
        << "no alert";
  }

  bool alertShown() const {
    for (const std::string& line : trace_) {
      // A search that may only match at position 0, which makes it a test for the prefix.
      if (line.rfind("alert: ", 0) == 0) return true;
    }
    return false;
  }

  // Declared first because desktop_ and platform_ come from it; network_ precedes platform_, which
  // ends up pointing to it.
  simtest::SimSession session_;
  platform::sim::Desktop& desktop_ = session_.desktop();
  platform::qt::NetworkSession network_;
  platform::Platform platform_ = session_.platform();
  std::vector<std::string> trace_;
};

struct Case {
  const char* name;
  std::string status;
  std::string body;
  std::string logged;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class UpdateCheckOverHttpCaseTest : public UpdateCheckOverHttpTest, public ::testing::WithParamInterface<Case> {};

TEST_P(UpdateCheckOverHttpCaseTest, LogsTheOutcome) {
  LocalHttpServer server([](QTcpSocket& c, const ReceivedRequest&) { reply(c, GetParam().status, GetParam().body); });
  // A failed assertion inside check() returns from check() alone; this wrapper ends the test too.
  ASSERT_NO_FATAL_FAILURE(check(server));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].path(), "/api/latest");
  const std::vector<std::string> lines = session_.logLines();
  EXPECT_EQ(countMessages(lines, GetParam().logged), 1) << ::testing::PrintToString(lines);
}

// Build 140 equals the fixture's own and counts as up to date, while 150 is newer. The 404 and 403
// cases reuse the newer reply, so only their status can make them fail.
const std::string latest140 = R"({"version": "1.4", "build": 140, "url": "http://localhost/download/1.4"})";
const std::string latest150 = R"({"version": "1.5", "build": 150, "url": "http://localhost/download/1.5"})";

INSTANTIATE_TEST_SUITE_P(
    Replies, UpdateCheckOverHttpCaseTest,
    ::testing::Values(Case{"UpToDate", "200 OK", latest140, "up to date — the site offers 1.4 build 140"},
                      Case{"UpdateAvailable", "200 OK", latest150,
                           "update available: 1.5 build 150 at http://localhost/download/1.5"},
                      // A status that is not 200 is a wrong reply, with nothing to tell.
                      Case{"NotFound", "404 Not Found", latest150, "update check failed: no detail"},
                      Case{"Forbidden", "403 Forbidden", latest150, "update check failed: no detail"},
                      Case{"TooLarge", "200 OK", std::string(maximumReplyBytes + 1, ' '),
                           "update check failed: The reply is larger than 1 MB."}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace dowsel::qttest
