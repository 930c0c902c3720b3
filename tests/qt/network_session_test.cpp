/*
 * Runs a NetworkSession against small HTTP servers in the same process and checks what each task's
 * completion is given. run() starts a task and pumps Qt's event loop until the completion has
 * come; the matchers replied() and failed() then tell a reply with a status from a transfer that
 * ended without one. Client and servers both depend on that loop, so a responder answers while a
 * test pumps events, and a test that blocked would stall both ends. The servers' own records,
 * requests() and hangUps(), show the other side: whether a redirect was followed and whether a
 * connection was dropped. The TLS tests also change Qt's process-wide default configuration, which
 * their fixture puts back.
 */
#include "platform/qt/network_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "event_loop.h"
#include "local_http_server.h"
#include "shell/update_reply.h"

namespace dowsel::qttest {
namespace {

using platform::Duration;
using platform::URLRequest;
using platform::URLTaskResult;
using platform::qt::NetworkSession;
using ::testing::AllOf;
using ::testing::AnyOf;
using ::testing::Eq;
using ::testing::Field;
using ::testing::IsEmpty;
using ::testing::Matcher;
using ::testing::Not;
using ::testing::Optional;

// Compared whole with Eq, so a change to the session's wording has to be made here too.
const std::string tooLarge = "The reply is larger than 1 MB.";
// The tests compare this as plain bytes and do not parse it; the address inside is not fetched.
const std::string body = R"({"version": "1.5", "build": 150, "url": "http://localhost/download"})";

// As the update check asks.
URLRequest requestFor(const std::string& url, Duration timeout = Duration::seconds(20)) {
  // The address must be one that parseURL accepts, since its result is dereferenced at once.
  return {*platform::parseURL(url),
          "GET",
          {{"Accept", "application/json"}},
          timeout,
          URLRequest::CachePolicy::reloadIgnoringLocalCacheData};
}

// What a task's completion was called with, and how often.
struct Outcome {
  // Empty when no completion came, so the tests assert it before they dereference it.
  std::optional<URLTaskResult> result;
  int calls = 0;
};

// Starts the task and runs Qt's event loop until its completion has come (none when it did not in time), then
// whatever was still pending, so that a second call would be counted.
Outcome run(NetworkSession& session, const URLRequest& request) {
  // Shared with the completion instead of captured by reference: when run() gives up first, the
  // task may still end later, for example as the session is destroyed, and then writes to an
  // Outcome that is still alive.
  auto outcome = std::make_shared<Outcome>();
  session.dataTask(request, [outcome](URLTaskResult result) {
    ++outcome->calls;
    outcome->result = std::move(result);
  });
  // The limit is the default 10 s, shorter than requestFor's 20 s. A task that sits waiting for
  // that time-out therefore comes back with an empty result, which the caller reports as "no
  // completion".
  runEventsUntil([&] { return outcome->calls > 0; });
  QCoreApplication::processEvents();
  return *outcome;
}

// Matches the result as a whole, so an error description beside the right status and data is a
// mismatch too.
Matcher<URLTaskResult> replied(int status, const std::string& data) {
  return Eq(URLTaskResult{data, status, std::nullopt});
}

// A failure must carry neither data nor status, so part of a body handed over with the error does
// not match. The description is a matcher itself: Eq pins the session's own texts, while
// Not(IsEmpty()) accepts wording that comes from Qt or the system.
Matcher<URLTaskResult> failed(const Matcher<std::string>& description) {
  return AllOf(Field(&URLTaskResult::data, Eq(std::nullopt)), Field(&URLTaskResult::httpStatus, Eq(std::nullopt)),
               Field(&URLTaskResult::errorDescription, Optional(description)));
}

// Neither writes nor closes, so the exchange ends through the client alone: by time-out,
// cancellation or the end of its session.
void holdOpen(QTcpSocket&, const ReceivedRequest&) {}

// One row of the table below. The name becomes part of the test's name, so it must be unique there
// and hold no spaces or punctuation.
struct Case {
  const char* name;
  LocalHttpServer::Responder responder;
  std::string path;
  Matcher<URLTaskResult> expected;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class NetworkSessionCaseTest : public ::testing::TestWithParam<Case> {};

// Server and session are made anew for each row, so no connection or recorded request carries over
// from one case to the next.
TEST_P(NetworkSessionCaseTest, EndsAsExpected) {
  LocalHttpServer server(GetParam().responder);
  NetworkSession session;
  const Outcome outcome = run(session, requestFor(server.url(GetParam().path)));
  // ASSERT, not EXPECT: the test has to stop here, because the last line dereferences the result.
  ASSERT_TRUE(outcome.result) << "no completion";
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_THAT(*outcome.result, GetParam().expected);
}

// As long as the limit allows. The table's last two rows use it for both sides of the boundary:
// this many bytes are kept, one more is refused.
const std::string cap(maximumReplyBytes, 'x');

// Qt reports HTTP statuses from 400 up as errors of the network reply, just as it does broken
// transfers. The rows with such a status make sure that the session tells the two apart and still
// passes on the status and the body.
INSTANTIATE_TEST_SUITE_P(
    Replies, NetworkSessionCaseTest,
    ::testing::Values(
        Case{
            "AnOkReplyGivesItsBodyAndStatus",
            [](QTcpSocket& c, const ReceivedRequest&) { reply(c, "200 OK", body, {"Content-Type: application/json"}); },
            "/api/latest", replied(200, body)},
        // As on macOS: the checker sees a wrong status, not a transfer that failed.
        Case{"AnHttpErrorStatusIsAReplyNotAFailure",
             [](QTcpSocket& c, const ReceivedRequest&) { reply(c, "404 Not Found", R"({"error": "none here"})"); },
             "/api/latest", replied(404, R"({"error": "none here"})")},
        Case{"AForbiddenStatusIsAReplyToo",
             [](QTcpSocket& c, const ReceivedRequest&) { reply(c, "403 Forbidden", "not for you"); }, "/",
             replied(403, "not for you")},
        Case{"AProxyAuthenticationStatusIsAReplyToo",
             [](QTcpSocket& c, const ReceivedRequest&) { reply(c, "407 Proxy Authentication Required", "who"); }, "/",
             replied(407, "who")},
        Case{"AnAuthenticationStatusIsAReplyToo",
             [](QTcpSocket& c, const ReceivedRequest&) {
               // The challenge field makes this a login that Qt could try to answer. With no
               // credentials at hand, the 401 and its body must still reach the completion.
               reply(c, "401 Unauthorized", "who", {"WWW-Authenticate: Basic realm=\"x\""});
             },
             "/", replied(401, "who")},
        Case{"AServerErrorIsAReplyToo",
             [](QTcpSocket& c, const ReceivedRequest&) { reply(c, "503 Service Unavailable", "down"); }, "/",
             replied(503, "down")},
        Case{"ABodyCutShortIsAFailure",
             [](QTcpSocket& c, const ReceivedRequest&) {
               // Promises 100 bytes and sends 12 before closing. The 200 has arrived by then, yet
               // the short body must not pass for a complete reply.
               c.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n{\"version\": ");
               c.disconnectFromHost();
             },
             "/", failed(Not(IsEmpty()))},
        Case{"ARedirectIsFollowed",
             [](QTcpSocket& c, const ReceivedRequest& request) {
               // The relative Location keeps host and port, so the second request comes back to
               // this same responder, now with the path /new. Echoing the path in the body proves
               // which request was answered last.
               if (request.path() == "/old") return reply(c, "302 Found", "", {"Location: /new"});
               reply(c, "200 OK", "moved " + request.path());
             },
             "/old", replied(200, "moved /new")},
        Case{"ABodyOfExactlyTheCapIsKept", [](QTcpSocket& c, const ReceivedRequest&) { reply(c, "200 OK", cap); }, "/",
             replied(200, cap)},
        Case{"OneByteMoreIsTooMuch",
             [](QTcpSocket& c, const ReceivedRequest&) {
               // Without a Content-Length the body ends where the connection does, so the session
               // can find the excess only by counting what arrives: the cap and one byte.
               c.write(QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n") + QByteArray::fromStdString(cap) +
                       "x");
               // Qt still sends what is buffered before it closes, so the extra byte does go out.
               c.disconnectFromHost();
             },
             "/", failed(Eq(tooLarge))}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// Looks at the exchange from the server's side; what the completion got is covered by the table
// above.
TEST(NetworkSessionTest, TheRequestIsTheOneAskedFor) {
  LocalHttpServer server([](QTcpSocket& c, const ReceivedRequest&) { reply(c, "200 OK", body); });
  NetworkSession session;
  run(session, requestFor(server.url("/api/latest")));
  // Must hold before the first element is read below.
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].line, "GET /api/latest HTTP/1.1");
  EXPECT_EQ(server.requests()[0].header("Accept"), "application/json");
}

// The server starts a 5 MB reply and never finishes it: only a session that gives up past the cap ends before
// the time-out, hanging up on the server.
struct TooLargeCase {
  const char* name;
  LocalHttpServer::Responder responder;
};

void PrintTo(const TooLargeCase& c, std::ostream* os) { *os << c.name; }

// Sends a head that promises 5 << 20 = 5,242,880 bytes and then no body at all, so the length
// field is the one thing that can give the size away.
void announceFiveMB(QTcpSocket& c, const ReceivedRequest&) {
  c.write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(5 << 20) + "\r\n\r\n");
}

// Of a body that would end with the connection.
void sendTwoOfFiveMB(QTcpSocket& c, const ReceivedRequest&) {
  // 2 << 20 = 2,097,152 bytes with no length given, and the connection stays open afterwards. The
  // session has to stop on its own count, as no end of the body ever comes.
  c.write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(2 << 20, 'x'));
}

class NetworkSessionTooLargeTest : public ::testing::TestWithParam<TooLargeCase> {};

TEST_P(NetworkSessionTooLargeTest, IsAbandonedUnfinished) {
  LocalHttpServer server(GetParam().responder);
  NetworkSession session;
  QElapsedTimer clock;
  clock.start();
  // The 8 s lie below run()'s 10 s on purpose: a session that stopped only at its time-out would
  // still deliver an outcome, and the test would then fail on the clock and the message, which say
  // more than "no completion".
  const Outcome outcome = run(session, requestFor(server.url("/"), Duration::seconds(8)));
  ASSERT_TRUE(outcome.result) << "no completion";
  EXPECT_LT(clock.elapsed(), 8000) << "waited for the time-out instead";
  EXPECT_THAT(*outcome.result, failed(Eq(tooLarge)));
  // The completion can come before the server has seen the connection close, so events go on
  // running until it has.
  EXPECT_TRUE(runEventsUntil([&] { return server.hangUps() == 1; })) << "the connection stayed open";
}

INSTANTIATE_TEST_SUITE_P(FiveMB, NetworkSessionTooLargeTest,
                         ::testing::Values(TooLargeCase{"AnnouncedByItsLength", announceFiveMB},
                                           TooLargeCase{"ReadAsItComes", sendTwoOfFiveMB}),
                         [](const ::testing::TestParamInfo<TooLargeCase>& info) { return info.param.name; });

// Nothing at all arrives here, so the request's own time-out has to end the task.
TEST(NetworkSessionTest, AServerThatNeverAnswersTimesOutAfterTheRequestsTimeOut) {
  LocalHttpServer server(holdOpen);
  NetworkSession session;
  QElapsedTimer clock;
  clock.start();
  const Outcome outcome = run(session, requestFor(server.url("/"), Duration::seconds(0.5)));
  ASSERT_TRUE(outcome.result) << "no completion";
  EXPECT_THAT(*outcome.result, failed(Eq("The request timed out.")));
  // The lower bound allows a timer to fire 50 ms early; the upper one leaves room for a slow
  // machine while staying well under run()'s 10 s.
  EXPECT_GE(clock.elapsed(), 450);
  EXPECT_LT(clock.elapsed(), 5000);
}

// Every 0.2 s one more byte of a body that would take 20 s: never silent for long, so only a deadline ends it.
void trickle(QTcpSocket& c, const ReceivedRequest&) {
  c.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n");
  // The timer is a child of the connection, and the connection is also the context of the slot.
  // Both go when the socket is destroyed, so the lambda does not use its reference after that.
  auto* drip = new QTimer(&c);
  QObject::connect(drip, &QTimer::timeout, &c, [&c] { c.write("x"); });
  drip->start(200);
}

TEST(NetworkSessionTest, AServerThatTricklesTimesOutAtTheDeadline) {
  LocalHttpServer server(trickle);
  // This one second limits the transfer as a whole, apart from the request's time-out of 20 s
  // below. With a byte every 0.2 s, about five have come when it runs out, and no pause was
  // anywhere near 20 s.
  NetworkSession session(Duration::seconds(1));
  QElapsedTimer clock;
  clock.start();
  const Outcome outcome = run(session, requestFor(server.url("/"), Duration::seconds(20)));
  ASSERT_TRUE(outcome.result) << "no completion";
  EXPECT_THAT(*outcome.result, failed(Eq("The request timed out.")));
  EXPECT_GE(clock.elapsed(), 950);
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_TRUE(runEventsUntil([&] { return server.hangUps() == 1; })) << "the connection stayed open";
}

// Plain http reaches only this machine: a redirect must not send it to another host, even one that is this
// machine under another name, as here.
TEST(NetworkSessionTest, APlainRedirectToAnotherHostIsNotFollowed) {
  // The responder needs the port of the very server it is handed to. Capturing the variable by
  // reference works because it is read only when a request arrives, after the construction has
  // finished.
  LocalHttpServer server([&server](QTcpSocket& c, const ReceivedRequest& request) {
    if (request.path() == "/old") return reply(c, "302 Found", "", {"Location: " + server.url("/new")});
    reply(c, "200 OK", body);
  });
  NetworkSession session;
  const Outcome outcome = run(session, requestFor("http://localhost:" + std::to_string(server.port()) + "/old"));
  ASSERT_TRUE(outcome.result) << "no completion";
  EXPECT_THAT(*outcome.result, failed(Eq("The server redirected to an unencrypted address.")));
  // The redirect points back at this server, so following it would show up here as a second
  // request.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(NetworkSessionTest, APlainRedirectToAnotherPortOfTheSameHostIsFollowed) {
  LocalHttpServer target([](QTcpSocket& c, const ReceivedRequest&) { reply(c, "200 OK", body); });
  LocalHttpServer server([&target](QTcpSocket& c, const ReceivedRequest&) {
    reply(c, "302 Found", "", {"Location: " + target.url("/api/latest")});
  });
  NetworkSession session;
  const Outcome outcome = run(session, requestFor(server.url("/api/latest")));
  ASSERT_TRUE(outcome.result) << "no completion";
  EXPECT_THAT(*outcome.result, replied(200, body));
  EXPECT_EQ(target.requests().size(), 1u);
}

TEST(NetworkSessionTest, AClosedPortIsAFailure) {
  NetworkSession session;
  const Outcome outcome = run(session, requestFor("http://127.0.0.1:" + std::to_string(closedPort()) + "/"));
  ASSERT_TRUE(outcome.result) << "no completion";
  EXPECT_EQ(outcome.calls, 1);
  // The wording is not the session's own, so any text will do as long as there is one.
  EXPECT_THAT(*outcome.result, failed(Not(IsEmpty())));
}

TEST(NetworkSessionTest, ATaskStillRunningWhenTheSessionGoesEndsThenAsAFailure) {
  LocalHttpServer server(holdOpen);
  // Declared outside the block because the completion may run while the session is being
  // destroyed, or afterwards.
  std::vector<URLTaskResult> results;
  {
    NetworkSession session;
    session.dataTask(requestFor(server.url("/")), [&](URLTaskResult result) { results.push_back(result); });
    // Waits until the request has reached the server, so that the task is truly in flight when the
    // session goes.
    ASSERT_TRUE(runEventsUntil([&] { return server.requests().size() == 1; }));
  }
  QCoreApplication::processEvents();
  ASSERT_EQ(results.size(), 1u);
  // A task cut off by the session's end must not be reported as one that ran out of time.
  EXPECT_THAT(results[0], failed(Not(AnyOf(IsEmpty(), Eq("The request timed out.")))));
}

// The program's end: once the session is invalidated, every completion has run and none is still to come.
TEST(NetworkSessionTest, InvalidatedTheSessionEndsWhatIsInFlightAtOnceAndStartsNothingMore) {
  LocalHttpServer server(holdOpen);
  NetworkSession session;
  std::vector<URLTaskResult> results;
  session.dataTask(requestFor(server.url("/")), [&](URLTaskResult result) { results.push_back(result); });
  ASSERT_TRUE(runEventsUntil([&] { return server.requests().size() == 1; }));
  session.invalidateAndCancel();
  // No events have run since the call, so the completion must have come before
  // invalidateAndCancel() returned.
  ASSERT_EQ(results.size(), 1u) << "inside the call";
  EXPECT_THAT(results[0], failed(Eq("cancelled")));
  // A task begun too late is still answered, once and before dataTask returns, so its caller is
  // not left waiting.
  session.dataTask(requestFor(server.url("/")), [&](URLTaskResult result) { results.push_back(result); });
  ASSERT_EQ(results.size(), 2u) << "inside dataTask";
  EXPECT_THAT(results[1], failed(Eq("cancelled")));
  // Gives a request that was sent after all the chance to reach the server before the counts are
  // checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(results.size(), 2u);
}

// Over TLS, with a server certificate for 127.0.0.1 signed by the tests' own authority.
class NetworkSessionTlsTest : public ::testing::Test {
 protected:
  // Reads the certificate and its matching elliptic-curve key from the test folder. A missing key
  // file is reported with EXPECT, since ASSERT returns without a value and cannot be used in a
  // function that has a result.
  static QSslConfiguration serverConfiguration() {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate::fromPath(DOWSEL_TEST_TLS "/server.pem").value(0));
    QFile key(DOWSEL_TEST_TLS "/server-key.pem");
    EXPECT_TRUE(key.open(QIODevice::ReadOnly));
    configuration.setPrivateKey(QSslKey(&key, QSsl::Ec));
    return configuration;
  }

  // The session verifies against the default configuration's authorities.
  static void trustTheTestAuthority() {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(DOWSEL_TEST_TLS "/authority.pem");
    // This holds for the whole process. The fixture's session already exists when a test calls
    // this, so the tests also rely on the session not fixing its authorities at construction.
    QSslConfiguration::setDefaultConfiguration(configuration);
  }

  // Puts back what was saved at construction, so that the added authority does not reach tests
  // that run later in the same process.
  ~NetworkSessionTlsTest() override { QSslConfiguration::setDefaultConfiguration(original_); }

  NetworkSession session;

 private:
  QSslConfiguration original_ = QSslConfiguration::defaultConfiguration();
};

TEST_F(NetworkSessionTlsTest, AServerNotTrustedIsAFailure) {
  LocalHttpServer server([](QTcpSocket& c, const ReceivedRequest&) { reply(c, "200 OK", body); },
                         serverConfiguration());
  const Outcome outcome = run(session, requestFor(server.url("/")));
  ASSERT_TRUE(outcome.result) << "no completion";
  EXPECT_THAT(*outcome.result, failed(Not(IsEmpty())));
  // The handshake fails before any HTTP is sent, so the server must not have seen a request.
  EXPECT_THAT(server.requests(), IsEmpty());
}

// Differs from the test above in the added authority alone, which shows that the failure there
// came from the missing trust and not from the server's set-up.
TEST_F(NetworkSessionTlsTest, ATrustedServerIsRead) {
  trustTheTestAuthority();
  LocalHttpServer server([](QTcpSocket& c, const ReceivedRequest&) { reply(c, "200 OK", body); },
                         serverConfiguration());
  const Outcome outcome = run(session, requestFor(server.url("/")));
  ASSERT_TRUE(outcome.result) << "no completion";
  EXPECT_THAT(*outcome.result, replied(200, body));
}

TEST_F(NetworkSessionTlsTest, ARedirectFromHttpToHttpsIsFollowedAnywhere) {
  trustTheTestAuthority();
  LocalHttpServer secure([](QTcpSocket& c, const ReceivedRequest&) { reply(c, "200 OK", body); },
                         serverConfiguration());
  LocalHttpServer plain([&secure](QTcpSocket& c, const ReceivedRequest&) {
    reply(c, "302 Found", "", {"Location: " + secure.url("/api/latest")});
  });
  // Host and scheme both change, from http on localhost to https on 127.0.0.1. Over plain http
  // that change of host would be refused.
  const Outcome outcome = run(session, requestFor("http://localhost:" + std::to_string(plain.port()) + "/"));
  ASSERT_TRUE(outcome.result) << "no completion";
  EXPECT_THAT(*outcome.result, replied(200, body));
}

TEST_F(NetworkSessionTlsTest, ARedirectFromHttpsToHttpIsNotFollowed) {
  trustTheTestAuthority();
  LocalHttpServer plain([](QTcpSocket& c, const ReceivedRequest&) { reply(c, "200 OK", body); });
  LocalHttpServer secure(
      [&plain](QTcpSocket& c, const ReceivedRequest&) {
        reply(c, "302 Found", "", {"Location: " + plain.url("/api/latest")});
      },
      serverConfiguration());
  const Outcome outcome = run(session, requestFor(secure.url("/api/latest")));
  ASSERT_TRUE(outcome.result) << "no completion";
  EXPECT_THAT(*outcome.result, failed(Not(IsEmpty())));
  // The first request did arrive over TLS, so the failure comes from the redirect and not from the
  // connection.
  EXPECT_EQ(secure.requests().size(), 1u);
  EXPECT_THAT(plain.requests(), IsEmpty());
}

// Once a redirect has gone to https, a later one back to plain http is a downgrade, on the same host as the first
// address or not: what is judged is the address the redirect comes from, not the one first asked.
TEST_F(NetworkSessionTlsTest, AChainBackToHttpOnTheSameHostIsNotFollowed) {
  trustTheTestAuthority();
  LocalHttpServer plain([](QTcpSocket& c, const ReceivedRequest&) { reply(c, "200 OK", body); });
  LocalHttpServer secure(
      [&plain](QTcpSocket& c, const ReceivedRequest&) {
        reply(c, "302 Found", "", {"Location: " + plain.url("/api/latest")});
      },
      serverConfiguration());
  LocalHttpServer start([&secure](QTcpSocket& c, const ReceivedRequest&) {
    reply(c, "302 Found", "", {"Location: " + secure.url("/api/latest")});
  });
  // The chain runs http, https, http, each on 127.0.0.1. A check of the last address against the
  // first would find the same host and let it pass; a check against the https address in between
  // refuses it.
  const Outcome outcome = run(session, requestFor(start.url("/api/latest")));
  ASSERT_TRUE(outcome.result) << "no completion";
  EXPECT_THAT(*outcome.result, failed(Eq("The server redirected to an unencrypted address.")));
  EXPECT_EQ(secure.requests().size(), 1u) << "the upgrade was followed";
  EXPECT_THAT(plain.requests(), IsEmpty());
}

}  // namespace
}  // namespace dowsel::qttest
