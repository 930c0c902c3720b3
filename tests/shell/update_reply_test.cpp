/*
 * Checks acceptedReply, which turns an HTTP status and a body into a Latest or into nothing, and
 * buildNumber, which reads a build number from text. Bodies are put together by object() from
 * ready-made JSON members, and the expected values come from latest() and the with… functions,
 * which change one field of it. The suites for transfer, document, version, build, URL and notes
 * all feed the same parameterised test. A refused reply is expected as an empty optional, so there
 * is no partial result to compare.
 */
#include "shell/update_reply.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace dowsel {

// A reply in test messages as its fields, not as bytes.
void PrintTo(const Latest& latest, std::ostream* os) {
  *os << "{version " << ::testing::PrintToString(latest.version) << ", build " << latest.build << ", url "
      << ::testing::PrintToString(latest.url.text) << " (" << latest.url.scheme << "), notes "
      << ::testing::PrintToString(latest.notes) << '}';
}

namespace {

// Whole JSON members, name and quotes included, so that a row can leave one out, move it or put a
// bad one in its place. Their values must agree with those in latest().
const std::string version = R"("version": "1.4.0")";
const std::string build = R"("build": 42)";
const std::string url = R"("url": "https://dowsel.app/download/1.4.0")";

// Neither checks nor escapes the members, which is what lets the rows build broken documents as
// well. No members at all give "{}".
std::string object(std::initializer_list<std::string> members) {
  std::string text = "{";
  const char* separator = "";
  // std::exchange hands out the old separator and stores the new one: the first member gets "",
  // later ones ", ", so two members a and b give {a, b} with no stray comma.
  for (const std::string& member : members) text += std::exchange(separator, ", ") + member;
  return text + "}";
}

// Has to stay below the three members: globals of one source file are initialised from top to
// bottom, and this one copies their text.
const std::string good = object({version, build, url});

// What the good reply must be read as. The scheme is held beside the URL's text, and a reply
// without notes has an empty list.
Latest latest(std::vector<std::string> notes = {}) {
  return {"1.4.0", 42, {"https://dowsel.app/download/1.4.0", "https"}, std::move(notes)};
}

Latest withBuild(std::int64_t number) {
  Latest reply = latest();
  reply.build = number;
  return reply;
}

Latest withURL(std::string text, std::string scheme) {
  Latest reply = latest();
  reply.url = {std::move(text), std::move(scheme)};
  return reply;
}

Latest withVersion(std::string text) {
  Latest reply = latest();
  reply.version = std::move(text);
  return reply;
}

// A reply of exactly this many bytes: the good one, padded with spaces.
std::string goodOfSize(std::size_t size) { return good + std::string(size - good.size(), ' '); }

// One reply and its verdict. The same type serves every suite below, so a new rule needs only a
// new row.
struct ReplyCase {
  const char* name;
  int status;
  std::string body;
  std::optional<Latest> expected;  // none when the reply is refused

  friend void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }
};

class Reply : public ::testing::TestWithParam<ReplyCase> {};

// Compares whole optionals: a refused row fails if anything is returned, and an accepted row fails
// if a single field differs.
TEST_P(Reply, IsAcceptedOnlyWhenEveryRuleHolds) {
  EXPECT_EQ(acceptedReply(GetParam().status, GetParam().body), GetParam().expected);
}

// Stands in the rows' last column, where it converts to an empty optional.
const std::nullopt_t refused = std::nullopt;
const auto caseName = [](const auto& info) { return std::string(info.param.name); };

// Of the statuses tried only 200 is accepted; even 201 is refused with a good body. The cap is
// inclusive: maximumReplyBytes bytes pass and one more is refused. The padding is spaces, which
// JSON allows after the object, so size alone decides those two rows.
INSTANTIATE_TEST_SUITE_P(
    Transfer, Reply,
    ::testing::Values(ReplyCase{"ok", 200, good, latest()}, ReplyCase{"notFound", 404, good, refused},
                      ReplyCase{"created", 201, good, refused}, ReplyCase{"movedPermanently", 301, good, refused},
                      ReplyCase{"serverError", 500, good, refused}, ReplyCase{"noStatus", 0, good, refused},
                      ReplyCase{"exactlyTheCap", 200, goodOfSize(maximumReplyBytes), latest()},
                      ReplyCase{"oneByteOverTheCap", 200, goodOfSize(maximumReplyBytes + 1), refused}),
    caseName);

// The body has to be valid as a whole: a bad byte refuses the reply even inside a member that is
// otherwise ignored. Whitespace around the object and a leading byte order mark are allowed.
// Member names are case-sensitive, so "Version": 1 does not replace "version". The 100,000 open
// brackets would exhaust the stack of a parser that recursed without a limit.
INSTANTIATE_TEST_SUITE_P(
    Document, Reply,
    ::testing::Values(
        ReplyCase{"empty", 200, "", refused}, ReplyCase{"topLevelArray", 200, "[" + good + "]", refused},
        ReplyCase{"topLevelString", 200, R"("1.4.0")", refused}, ReplyCase{"topLevelNull", 200, "null", refused},
        ReplyCase{"truncated", 200, good.substr(0, good.size() - 1), refused},
        ReplyCase{"trailingGarbage", 200, good + "x", refused}, ReplyCase{"secondObject", 200, good + "{}", refused},
        ReplyCase{"trailingWhitespace", 200, " \r\n\t" + good + " \r\n\t", latest()},
        ReplyCase{"byteOrderMark", 200, "\xEF\xBB\xBF" + good, latest()},
        ReplyCase{"invalidUtf8InAnIgnoredMember", 200, object({version, build, url, "\"extra\": \"\xFF\""}), refused},
        ReplyCase{"overlongUtf8InVersion", 200, object({"\"version\": \"1.4\xC0\x80\"", build, url}), refused},
        ReplyCase{"loneSurrogateInNotes", 200, object({version, build, url, R"("notes": ["\ud83d"])"}), refused},
        ReplyCase{"deepNesting", 200, object({version, build, url, "\"extra\": " + std::string(100000, '[')}), refused},
        ReplyCase{"otherMembersIgnored", 200,
                  object({R"("extra": {"x": [1, 2.5, null]})", url, build, version, R"("Version": 1)"}), latest()}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Version, Reply,
    ::testing::Values(ReplyCase{"versionMissing", 200, object({build, url}), refused},
                      ReplyCase{"versionANumber", 200, object({R"("version": 14)", build, url}), refused},
                      ReplyCase{"versionNull", 200, object({R"("version": null)", build, url}), refused},
                      ReplyCase{"versionEmpty", 200, object({R"("version": "")", build, url}), withVersion("")},
                      ReplyCase{"versionEscapesDecoded", 200,
                                object({R"("version": "1.4\u2019 \ud83d\ude00")", build, url}), withVersion("1.4’ 😀")}),
    caseName);

// Only an integer literal within 64 bits counts, so 42.0 and 4e1 are refused although their values
// are whole. Of repeated members the last is the one judged: 1 then 43 gives 43, while a good 42
// followed by the string "43" refuses the reply.
INSTANTIATE_TEST_SUITE_P(
    Build, Reply,
    ::testing::Values(
        ReplyCase{"buildMissing", 200, object({version, url}), refused},
        ReplyCase{"buildQuoted", 200, object({version, R"("build": "42")", url}), refused},
        ReplyCase{"buildWithFraction", 200, object({version, R"("build": 42.0)", url}), refused},
        ReplyCase{"buildWithExponent", 200, object({version, R"("build": 4e1)", url}), refused},
        ReplyCase{"buildTrue", 200, object({version, R"("build": true)", url}), refused},
        ReplyCase{"buildNull", 200, object({version, R"("build": null)", url}), refused},
        ReplyCase{"buildOverflow", 200, object({version, R"("build": 9223372036854775808)", url}), refused},
        ReplyCase{"buildLargest", 200, object({version, R"("build": 9223372036854775807)", url}), withBuild(INT64_MAX)},
        ReplyCase{"buildSmallest", 200, object({version, R"("build": -9223372036854775808)", url}),
                  withBuild(INT64_MIN)},
        ReplyCase{"buildNegative", 200, object({version, R"("build": -1)", url}), withBuild(-1)},
        ReplyCase{"buildZero", 200, object({version, R"("build": 0)", url}), withBuild(0)},
        ReplyCase{"repeatedBuildLastWins", 200, object({R"("build": 1)", version, url, R"("build": 43)"}),
                  withBuild(43)},
        ReplyCase{"repeatedBuildLastWinsEvenWhenBad", 200, object({version, build, url, R"("build": "43")"}), refused}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    URL, Reply,
    ::testing::Values(
        ReplyCase{"urlMissing", 200, object({version, build}), refused},
        ReplyCase{"urlNotAString", 200, object({version, build, R"("url": ["https://dowsel.app"])"}), refused},
        ReplyCase{"urlWithSpace", 200, object({version, build, R"("url": "https://dowsel.app/a b")"}), refused},
        ReplyCase{"urlWithEscapedSpace", 200, object({version, build, R"("url": "https://dowsel.app/a\u0020b")"}),
                  refused},
        ReplyCase{"urlNoScheme", 200, object({version, build, R"("url": "dowsel.app/download")"}), refused},
        ReplyCase{"urlFile", 200, object({version, build, R"("url": "file:///Applications/Calculator.app")"}), refused},
        ReplyCase{"urlJavascript", 200, object({version, build, "\"url\": \"javascript:alert(1)\""}), refused},
        ReplyCase{"urlCustomScheme", 200, object({version, build, R"("url": "x-dowsel://update")"}), refused},
        ReplyCase{"urlFtp", 200, object({version, build, R"("url": "ftp://dowsel.app/x")"}), refused},
        ReplyCase{"urlHttpsLike", 200, object({version, build, R"("url": "https-x://dowsel.app")"}), refused},
        ReplyCase{"urlHttp", 200, object({version, build, R"("url": "http://localhost:8080/x")"}),
                  withURL("http://localhost:8080/x", "http")},
        ReplyCase{"urlSchemeInCapitals", 200, object({version, build, R"("url": "HTTPS://Dowsel.app/x")"}),
                  withURL("HTTPS://Dowsel.app/x", "https")},
        ReplyCase{"urlEscapedSlashes", 200, object({version, build, R"("url": "https:\/\/dowsel.app\/x")"}),
                  withURL("https://dowsel.app/x", "https")},
        ReplyCase{"repeatedURLLastWins", 200, object({R"("url": "file:///x")", version, build, url}), latest()}),
    caseName);

// Notes are optional, and a wrong shape costs the notes but not the reply. It costs all of them:
// ["a", 1] gives an empty list, not "a" alone.
INSTANTIATE_TEST_SUITE_P(
    Notes, Reply,
    ::testing::Values(
        ReplyCase{"notesEmpty", 200, object({version, build, url, R"("notes": [])"}), latest()},
        ReplyCase{"notesTwo", 200, object({version, build, url, R"("notes": ["a", "b"])"}), latest({"a", "b"})},
        ReplyCase{"notesWithANumber", 200, object({version, build, url, R"("notes": ["a", 1])"}), latest()},
        ReplyCase{"notesWithAnArray", 200, object({version, build, url, R"("notes": [["a"]])"}), latest()},
        ReplyCase{"notesAString", 200, object({version, build, url, R"("notes": "text")"}), latest()},
        ReplyCase{"notesNull", 200, object({version, build, url, R"("notes": null)"}), latest()},
        ReplyCase{"notesEscapesDecoded", 200,
                  object({version, build, url, R"("notes": ["It\u2019s \ud83d\ude00", "a\tb\n\"c\""])"}),
                  latest({"It’s 😀", "a\tb\n\"c\""})}),
    caseName);

// Text that is not a number gives 0, so the result cannot tell "0" from a missing or unreadable
// one. The form is looser than in a JSON reply, as "+7" and "007" are read, but spaces, a second
// sign and non-ASCII digits are not.
TEST(BuildNumber, ReadsOnlyASignedDecimalWithin64Bits) {
  const std::vector<std::pair<std::optional<std::string>, std::int64_t>> cases = {
      {"42", 42},
      {"+7", 7},
      {"-3", -3},
      {"007", 7},
      {"0", 0},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"+9223372036854775807", INT64_MAX},
      {"9223372036854775808", 0},
      {"-9223372036854775809", 0},
      {"1.2", 0},
      {"", 0},
      {"12a", 0},
      {" 12", 0},
      {"12 ", 0},
      {"+", 0},
      {"-", 0},
      {"++1", 0},
      {"+-1", 0},
      {"-+1", 0},
      {"--1", 0},
      {"0x1A", 0},
      {"١٢", 0},
      {std::nullopt, 0},
  };
  for (const auto& [text, expected] : cases) {
    // Printed with its quotes, so that a failure shows " 12" and "12 " apart from "12".
    SCOPED_TRACE(::testing::PrintToString(text));
    EXPECT_EQ(buildNumber(text), expected);
  }
}

}  // namespace
}  // namespace dowsel
