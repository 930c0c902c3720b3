/*
 * Tests the script reader from the bottom up: splitting a line into words, reading the numbers in
 * it, then parsing whole scripts into commands. The first two levels are mostly tables of input
 * and expected result. The script tests go through `commands()`, which fails the test on a parse
 * error, and then pick commands out by position. `std::get` throws when a command holds another
 * kind of action, so reading a field also checks the command's type.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "script/numbers.h"
#include "script/script_parser.h"
#include "script/words.h"

namespace dowsel::replay {
namespace {

// The flag beside each expected word tells whether it was quoted. It has to survive splitting
// because the parser treats a quoted word as plain text where the bare word has a meaning, as with
// - and "-".
struct Splitting {
  const char* line;
  std::vector<Word> words;

  friend void PrintTo(const Splitting& c, std::ostream* os) { *os << '"' << c.line << '"'; }
};

class SplitWords : public ::testing::TestWithParam<Splitting> {};

TEST_P(SplitWords, FollowsTheQuotingAndCommentRules) {
  const SplitLine split = splitWords(GetParam().line);
  // Stops here on an error, showing its message, before the words are compared.
  ASSERT_FALSE(split.error) << *split.error;
  EXPECT_EQ(split.words, GetParam().words);
}

// Runs of spaces and tabs separate words, and empty quotes still make a word. A # outside quotes
// ends the line even in the middle of a word, so a#b c gives just a, and a quote left open after
// it is no error. Inside quotes, # and tabs are kept, and a backslash lets a quote or another
// backslash stand for itself.
INSTANTIATE_TEST_SUITE_P(Table, SplitWords,
                         ::testing::Values(Splitting{"", {}}, Splitting{" \t ", {}}, Splitting{"# only a comment", {}},
                                           Splitting{"a  b\tc", {{"a", false}, {"b", false}, {"c", false}}},
                                           Splitting{"\"two words\" x", {{"two words", true}, {"x", false}}},
                                           Splitting{R"("say \"hi\" \\ ok")", {{R"(say "hi" \ ok)", true}}},
                                           Splitting{"\"\" x", {{"", true}, {"x", false}}},
                                           Splitting{"a # \"unterminated", {{"a", false}}},
                                           Splitting{"a#b c", {{"a", false}}}, Splitting{"\"a\"# c", {{"a", true}}},
                                           Splitting{"\"# kept\" b", {{"# kept", true}, {"b", false}}},
                                           Splitting{"\"a\tb\"", {{"a\tb", true}}}));

struct Rounding {
  const char* text;
  std::int64_t microseconds;

  friend void PrintTo(const Rounding& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class Seconds : public ::testing::TestWithParam<Rounding> {};

TEST_P(Seconds, RoundToTheNearestMicrosecond) {
  const auto d = parseSeconds(GetParam().text);
  ASSERT_TRUE(d) << GetParam().text;
  EXPECT_EQ(d->inMicroseconds(), GetParam().microseconds);
}

// Halves go up: 0.0000005 gives 1 and 0.0000015 gives 2, while 0.0000004 gives 0. Rounding may
// carry into the whole seconds, as 1.9999996 does to reach 2'000'000. Leading zeros are accepted,
// and the last case has the longest whole part accepted here, nine digits.
INSTANTIATE_TEST_SUITE_P(Table, Seconds,
                         ::testing::Values(Rounding{"0", 0}, Rounding{"2", 2'000'000}, Rounding{"0.35", 350'000},
                                           Rounding{"7.3", 7'300'000}, Rounding{"0.1", 100'000},
                                           Rounding{"0.000001", 1}, Rounding{"0.0000004", 0}, Rounding{"0.0000005", 1},
                                           Rounding{"0.0000015", 2}, Rounding{"1.9999996", 2'000'000},
                                           Rounding{"007.50", 7'500'000},
                                           Rounding{"999999999.999999", 999'999'999'999'999}));

TEST(Seconds, RejectAnythingButDigitsWithAnOptionalFraction) {
  // A point needs digits on both sides, and neither a sign, an exponent nor a leading space is
  // accepted. The last text fails for its length: its whole part has ten digits.
  for (const char* text : {"", ".5", "5.", "-1", "+1", "1e3", "1,5", "0x10", "1.2.3", " 1", "1234567890"}) {
    EXPECT_FALSE(parseSeconds(text)) << text;
  }
}

// Trailing zeros go, and the point with them when no fraction is left. A negative duration can be
// printed although `parseSeconds` refuses a sign.
TEST(Seconds, PrintInTheirShortestForm) {
  using platform::Duration;
  EXPECT_EQ(formatSeconds(Duration::microseconds(0)), "0");
  EXPECT_EQ(formatSeconds(Duration::microseconds(7'500'000)), "7.5");
  EXPECT_EQ(formatSeconds(Duration::microseconds(12'000'000)), "12");
  EXPECT_EQ(formatSeconds(Duration::microseconds(1)), "0.000001");
  EXPECT_EQ(formatSeconds(Duration::microseconds(-250'000)), "-0.25");
}

// The sign rules differ by kind: a process id may have a minus but no plus, a code may have
// either. Values out of range are refused and not cut down: sixteen F digits fill 64 bits, and a
// seventeenth digit is too many. A count starts at 1, whereas 0 is a valid process id.
TEST(Numbers, TakeSignsCodesAndHexFlagsAsTheScriptWritesThem) {
  EXPECT_EQ(parseProcessId("0"), 0);
  EXPECT_EQ(parseProcessId("-3"), -3);
  EXPECT_FALSE(parseProcessId("+3"));
  EXPECT_EQ(parseCode("-25204"), -25204);
  EXPECT_EQ(parseCode("+7"), 7);
  EXPECT_FALSE(parseCode("-99999999999"));
  EXPECT_EQ(parseNumber("-12.5"), -12.5);
  EXPECT_FALSE(parseNumber("1e3"));
  EXPECT_EQ(parseHexFlags("0x20000"), 0x20000u);
  EXPECT_EQ(parseHexFlags("0XFFFFFFFFFFFFFFFF"), 0xFFFFFFFFFFFFFFFFu);
  EXPECT_FALSE(parseHexFlags("0x1FFFFFFFFFFFFFFFF"));
  EXPECT_EQ(parseCount("3"), 3);
  EXPECT_FALSE(parseCount("0"));
}

// Parses a script that must be valid and returns its commands.
std::vector<Command> commands(const std::string& script) {
  const ParseResult result = parseScript(script, "t.dsim");
  // Reports each error without ending the test, so the commands that were parsed are still
  // returned to the caller.
  for (const ScriptError& e : result.errors) ADD_FAILURE() << e.text();
  return result.script.commands;
}

TEST(ParseScript, KeepsTheLineOfEveryCommandPastCommentsAndBlankLines) {
  const auto parsed = commands("# a session\n\n  wait 1   # settle\r\n\t\nat 3\n");
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[0].line, 3);
  EXPECT_EQ(std::get<Wait>(parsed[0].action).by.inMicroseconds(), 1'000'000);
  EXPECT_EQ(parsed[1].line, 5);
  // `at` gives a time measured from the start, whereas `wait` above gives a step from the current
  // one.
  EXPECT_EQ(std::get<AdvanceTo>(parsed[1].action).sinceStart.inMicroseconds(), 3'000'000);
}

// Lines inside the block are not split into words, so comments, indentation, trailing spaces and
// blank lines come through. Just the carriage return is removed.
TEST(ParseScript, WritesTheSettingsBlockVerbatimWithALineFeedAfterEachLine) {
  const auto parsed =
      commands("wait 1\nsettings\n# mine\n  live = true  \n\nmode = red-dot # cut by the reader\r\nend\n");
  ASSERT_EQ(parsed.size(), 2u);
  // The block is one command, and its line is that of the word `settings`, not of `end`.
  EXPECT_EQ(parsed[1].line, 2);
  EXPECT_EQ(std::get<WriteSettings>(parsed[1].action).text,
            "# mine\n  live = true  \n\nmode = red-dot # cut by the reader\n");
}

// The closing line is recognised by its words: a bare `end` closes the block with or without a
// comment after it, while a quoted one is text belonging to the settings. An empty block is valid
// and gives empty text.
TEST(ParseScript, EndsASettingsBlockAtAnEndWithACommentButNotAtAQuotedOne) {
  const auto parsed = commands("settings\n\"end\"\nend # done\n");
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_EQ(std::get<WriteSettings>(parsed[0].action).text, "\"end\"\n");
  EXPECT_EQ(std::get<WriteSettings>(commands("settings\nend\n")[0].action).text, "");
}

TEST(ParseScript, ReadsAnAppWithItsOptionsAndADashForNone) {
  const auto parsed = commands("app -4 - - accessory quit-after=5 no-observer hung\napp 9 \"-\" \"-\" refuses-quit\n");
  const auto& first = std::get<LaunchApp>(parsed[0].action);
  EXPECT_EQ(first.pid, -4);
  // A bare dash means that the app has no bundle ID or no name; the quoted dashes of the second
  // app are taken literally.
  EXPECT_FALSE(first.bundleID);
  EXPECT_FALSE(first.name);
  EXPECT_EQ(first.policy, ActivationPolicy::accessory);
  EXPECT_EQ(first.quitAfter.inMicroseconds(), 5'000'000);
  // `honours` is the default, as the script line gives no quit answer. The second app likewise
  // shows `regular` as the default policy.
  EXPECT_EQ(first.quit, QuitAnswer::honours);
  EXPECT_TRUE(first.noObserver);
  EXPECT_TRUE(first.hung);
  const auto& second = std::get<LaunchApp>(parsed[1].action);
  EXPECT_EQ(second.bundleID, "-");
  EXPECT_EQ(second.name, "-");
  EXPECT_EQ(second.quit, QuitAnswer::refuses);
  EXPECT_EQ(second.policy, ActivationPolicy::regular);
  // The script's word is `background`, but the policy it selects is called `prohibited`.
  EXPECT_EQ(std::get<LaunchApp>(commands("app 1 b n background")[0].action).policy, ActivationPolicy::prohibited);
}

TEST(ParseScript, ReadsAWindowWithItsOptions) {
  const auto parsed = commands(
      "window doc-1_A 501 \"Report — final\" frame=10,-20,300.5,200 role=AXWindow subrole=none close=no-frame "
      "silent unobserved passes-clicks\nwindow d1 501 Save? subrole=AXDialog\n");
  const auto& w = std::get<OpenWindow>(parsed[0].action);
  EXPECT_EQ(w.id, "doc-1_A");
  EXPECT_EQ(w.title, "Report — final");
  // The four numbers are x, y, width and height, so the first two may be negative, as -20 is here.
  EXPECT_EQ(w.frame, (platform::Rect{{10, -20}, {300.5, 200}}));
  // `subrole=none` leaves the subrole without a value; it does not store the word "none".
  EXPECT_FALSE(w.subrole);
  EXPECT_EQ(w.closeButton, CloseButton::noFrame);
  EXPECT_TRUE(w.silent);
  EXPECT_TRUE(w.unobserved);
  EXPECT_TRUE(w.passesClicks);
  const auto& d = std::get<OpenWindow>(parsed[1].action);
  // Without `frame=` the field stays empty, so a frame that was not given can be told from one at
  // the origin.
  EXPECT_FALSE(d.frame);
  EXPECT_EQ(d.subrole, "AXDialog");
  EXPECT_EQ(d.closeButton, CloseButton::normal);
}

TEST(ParseScript, CombinesModifierNamesUnlessRawFlagsAreGiven) {
  const auto parsed = commands(
      "window w1 1 T\nclick-red w1 option shift command control capslock\n"
      "click-red w1 raw=0x100 shift\nclick 5 -6.5\n");
  using namespace platform::modifier;
  // Names are combined bit by bit. Index 0 is the window, so the clicks start at 1.
  EXPECT_EQ(std::get<ClickCloseButton>(parsed[1].action).modifiers, option | shift | command | control | capsLock);
  // Raw flags replace the names: `shift` on the same line adds nothing to 0x100.
  EXPECT_EQ(std::get<ClickCloseButton>(parsed[2].action).modifiers, 0x100u);
  const auto& click = std::get<Click>(parsed[3].action);
  EXPECT_EQ(click.at, (platform::Point{5, -6.5}));
  EXPECT_EQ(click.modifiers, 0u);
}

TEST(ParseScript, ReadsEveryKindOfAttributeAnswerAndTarget) {
  const auto parsed = commands(
      "window w1 1 T\nwindow 42 1 U\n"
      "ax w1 AXTitle error:-25204 times=2\nax w1.close AXEnabled false\nax 501 AXWindows none\n"
      "ax 42 AXTitle \"none\"\nax 43 AXRole 3.5\nax w1 AXTitle reset\nax w1 AXEnabled true\n");
  // Indexes into all commands, so the first `ax` line is number 2, after the two windows.
  const auto ax = [&](std::size_t i) { return std::get<OverrideAttribute>(parsed[i].action); };
  EXPECT_EQ(std::get<AxError>(ax(2).answer).code, -25204);
  EXPECT_EQ(ax(2).times, 2);
  EXPECT_EQ(ax(3).target.kind, AxTarget::Kind::closeButton);
  EXPECT_EQ(ax(3).target.windowID, "w1");
  EXPECT_EQ(std::get<bool>(ax(3).answer), false);
  EXPECT_EQ(ax(4).target.kind, AxTarget::Kind::application);
  EXPECT_EQ(ax(4).target.pid, 501);
  // The bare word `none` means no value, while the quoted "none" further down is an ordinary
  // string answer.
  EXPECT_TRUE(std::holds_alternative<AxNoValue>(ax(4).answer));
  // A window opened above under a numeric name wins over the pid reading.
  EXPECT_EQ(ax(5).target.kind, AxTarget::Kind::window);
  EXPECT_EQ(std::get<std::string>(ax(5).answer), "none");
  // No window named 43 was opened, so the number is read as a process id, unlike 42 above.
  EXPECT_EQ(ax(6).target.kind, AxTarget::Kind::application);
  EXPECT_EQ(std::get<double>(ax(6).answer), 3.5);
  EXPECT_TRUE(std::holds_alternative<AxReset>(ax(7).answer));
  // Without `times=` the field is empty, not 0 or 1.
  EXPECT_FALSE(ax(7).times);
  EXPECT_EQ(std::get<bool>(ax(8).answer), true);
}

TEST(ParseScript, ReadsTheRemainingCommands) {
  const auto parsed = commands(
      "start untrusted\ngrant-access\nno-settings\ndelete-log\nquit 5\nfront none\nfront 0\nhang 5\nunhang 5\n"
      "own regular\nwindow w 5 T\nclose w\nmove w 1 2\nresize w 3 4\nsheet w\nunsheet w\nshow activity\n"
      "show settings\nshow watchers\nshow ax-calls\nraise w\nclock-step -3600\nclock-step 0.5\n");
  // The fixed positions below depend on this count; stopping here avoids reading past the end when
  // a command is missing.
  ASSERT_EQ(parsed.size(), 23u);
  EXPECT_FALSE(std::get<StartDowsel>(parsed[0].action).trusted);
  EXPECT_TRUE(std::holds_alternative<GrantAccess>(parsed[1].action));
  EXPECT_TRUE(std::holds_alternative<DeleteSettings>(parsed[2].action));
  EXPECT_TRUE(std::holds_alternative<DeleteLog>(parsed[3].action));
  EXPECT_EQ(std::get<QuitApp>(parsed[4].action).pid, 5);
  // `front none` names no app at all, which differs from `front 0`, where the process id is 0.
  EXPECT_FALSE(std::get<SetFrontmost>(parsed[5].action).pid);
  EXPECT_EQ(std::get<SetFrontmost>(parsed[6].action).pid, 0);
  // `hang` and `unhang` share one action and differ in its flag, as `sheet` and `unsheet` do
  // below.
  EXPECT_TRUE(std::get<SetHung>(parsed[7].action).hung);
  EXPECT_FALSE(std::get<SetHung>(parsed[8].action).hung);
  EXPECT_EQ(std::get<SetOwnPolicy>(parsed[9].action).policy, ActivationPolicy::regular);
  EXPECT_EQ(std::get<CloseWindow>(parsed[11].action).id, "w");
  EXPECT_EQ(std::get<MoveWindow>(parsed[12].action).origin, (platform::Point{1, 2}));
  EXPECT_EQ(std::get<ResizeWindow>(parsed[13].action).size, (platform::Size{3, 4}));
  EXPECT_TRUE(std::get<SetSheet>(parsed[14].action).present);
  EXPECT_FALSE(std::get<SetSheet>(parsed[15].action).present);
  EXPECT_EQ(std::get<Show>(parsed[16].action).what, Show::What::activity);
  EXPECT_EQ(std::get<Show>(parsed[19].action).what, Show::What::axCalls);
  EXPECT_EQ(std::get<RaiseWindow>(parsed[20].action).id, "w");
  // `clock-step` accepts a minus sign, which `parseSeconds` on its own refuses, so the clock can
  // be set back.
  EXPECT_EQ(std::get<StepClock>(parsed[21].action).by, platform::Duration::seconds(-3600));
  EXPECT_EQ(std::get<StepClock>(parsed[22].action).by, platform::Duration::seconds(0.5));
}

}  // namespace
}  // namespace dowsel::replay
