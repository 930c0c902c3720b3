/*
 * Pins down the exact error messages of parseScript and how it recovers after a mistake. Most
 * cases are rows of a table: each row is a script with a single mistake, and one parameterized
 * test parses it and compares the full text of the only error. The tests after the table cover
 * what a row cannot: several mistakes in one script, mistakes that later lines depend on, and
 * settings blocks, whose contents are not parsed as commands. Changing a message or an accepted
 * list of words in the parser means changing the matching rows here.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "script/script_parser.h"

namespace dowsel::replay {
namespace {

struct BadScript {
  // Lines are separated by \n and the last one needs none. Quotes are part of what is tested: a
  // quoted word is plain text and not a keyword, so "start" in quotes is an unknown command and
  // "hung" in quotes an unknown option. A title with a blank needs quotes, or its second word is
  // taken for an option, as Doc is in "window w1 501 My Doc".
  const char* script;
  int line;
  // The text after the "file:line: " prefix, which the test adds itself. When two options clash,
  // the later one is named first: "declines-quit refuses-quit" gives "refuses-quit" conflicts with
  // "declines-quit". When a name or command is repeated, the error sits on the second use and the
  // message points back to the line of the first.
  const char* message;

  // googletest finds this through argument-dependent lookup and uses it to describe the parameter
  // of a test. Without it the row would be shown as raw bytes, mostly pointer values, which do not
  // tell which script failed.
  friend void PrintTo(const BadScript& c, std::ostream* os) { *os << '"' << c.script << '"'; }
};

// Each row becomes a test of its own, so one wrong message does not hide the others. The number
// rows mark the limits of what is accepted: a process id is a whole number, so "5.0" and the
// oversized 99999999999 fail; a time needs digits after its point and takes no exponent, so "1."
// and "1e3" fail. A minus sign is refused by wait, while the message for clock-step offers -3600
// as a good value.
class ParseErrors : public ::testing::TestWithParam<BadScript> {};

// Every bad line is named with its file and line, and says what is wrong with it.
TEST_P(ParseErrors, NameTheLineAndTheProblem) {
  const BadScript& bad = GetParam();
  // "t.dsim" is only the name to put into messages; the script is passed as text and no such file
  // is needed.
  const ParseResult result = parseScript(bad.script, "t.dsim");
  // ASSERT, since the next line indexes the first error. The count also forbids follow-on errors:
  // "settings now\nlive = true\nend" must still open the block despite the extra word, or its
  // "end" would be reported as a second mistake.
  ASSERT_EQ(result.errors.size(), 1u) << bad.script;
  EXPECT_EQ(result.errors[0].text(), "t.dsim:" + std::to_string(bad.line) + ": " + bad.message);
}

// Scripts of one bad line, after the declarations the line needs.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseErrors,
    ::testing::Values(
        BadScript{"clik 1 2", 1, "unknown command \"clik\""}, BadScript{"\"start\"", 1, "unknown command \"start\""},
        BadScript{"start now", 1, "start: unexpected \"now\""},
        BadScript{"start untrusted now", 1, "start: unexpected \"now\""},
        BadScript{"start\nwait 1\nstart", 3, "start: Dowsel was already started on line 1"},
        BadScript{"grant-access", 1, "grant-access: needs an earlier \"start untrusted\""},
        BadScript{"start\ngrant-access", 2, "grant-access: needs an earlier \"start untrusted\""},
        BadScript{"start untrusted\ngrant-access now", 2, "grant-access: unexpected \"now\""},
        BadScript{"end", 1, "end: no settings block to end"},
        BadScript{"settings now\nlive = true\nend", 1, "settings: unexpected \"now\""},
        BadScript{"wait 1\nsettings\nlive = true\nend of it", 2, "settings: no \"end\" closes this block"},
        BadScript{"no-settings now", 1, "no-settings: unexpected \"now\""},
        BadScript{"delete-log all", 1, "delete-log: unexpected \"all\""}, BadScript{"app", 1, "app: missing PID"},
        BadScript{"app 501 com.x", 1, "app: missing NAME"}, BadScript{"app x com.x X", 1, "app: bad process id \"x\""},
        BadScript{"app 5.0 com.x X", 1, "app: bad process id \"5.0\""},
        BadScript{"app 99999999999 com.x X", 1, "app: bad process id \"99999999999\""},
        BadScript{"app 501 com.x X fast", 1, "app: unknown option \"fast\""},
        BadScript{"app 501 com.x X \"hung\"", 1, "app: unknown option \"hung\""},
        BadScript{"app 501 com.x X hung=1", 1, "app: unknown option \"hung=1\""},
        BadScript{"app 501 com.x X accessory background", 1, "app: \"background\" conflicts with \"accessory\""},
        BadScript{"app 501 com.x X hung hung", 1, "app: \"hung\" given twice"},
        BadScript{"app 501 com.x X declines-quit refuses-quit", 1,
                  "app: \"refuses-quit\" conflicts with \"declines-quit\""},
        BadScript{"app 501 com.x X declines-quit quit-after=2", 1,
                  "app: \"quit-after\" conflicts with \"declines-quit\""},
        BadScript{"app 501 com.x X quit-after=soon", 1, "app: bad time \"soon\" (seconds such as 2 or 0.35)"},
        BadScript{"quit", 1, "quit: missing PID"}, BadScript{"quit 501 502", 1, "quit: unexpected \"502\""},
        BadScript{"hang me", 1, "hang: bad process id \"me\""}, BadScript{"front", 1, "front: missing PID"},
        BadScript{"front nobody", 1, "front: bad process id \"nobody\""},
        BadScript{"front \"none\"", 1, "front: bad process id \"none\""},
        BadScript{"own admin", 1, "own: expected regular, accessory, version or build, not \"admin\""},
        BadScript{"own version", 1, "own: missing TEXT"}, BadScript{"own build 1 2", 1, "own: unexpected \"2\""},
        BadScript{"window w.1 501 T", 1, "window: bad window name \"w.1\" (letters, digits, - and _)"},
        BadScript{"window \"w 1\" 501 T", 1, "window: bad window name \"w 1\" (letters, digits, - and _)"},
        BadScript{"window w1 501", 1, "window: missing TITLE"},
        BadScript{"window w1 x T", 1, "window: bad process id \"x\""},
        BadScript{"window w1 501 My Doc", 1, "window: unknown option \"Doc\""},
        BadScript{"window w1 501 T frame=1,2,3", 1, "window: bad frame \"1,2,3\" (X,Y,W,H)"},
        BadScript{"window w1 501 T frame=1,2,3,4,5", 1, "window: bad frame \"1,2,3,4,5\" (X,Y,W,H)"},
        BadScript{"window w1 501 T frame=1,2,-3,4", 1, "window: bad frame \"1,2,-3,4\" (X,Y,W,H)"},
        BadScript{"window w1 501 T close=maybe", 1, "window: bad close= value \"maybe\" (none, disabled or no-frame)"},
        BadScript{"window w1 501 T role=", 1, "window: role= needs a value"},
        BadScript{"window w1 501 T subrole=", 1, "window: subrole= needs a value"},
        BadScript{"window w1 501 T silent silent", 1, "window: \"silent\" given twice"},
        BadScript{"window w1 501 T close=none close=disabled", 1, "window: \"close\" given twice"},
        BadScript{"window w1 501 T size=3", 1, "window: unknown option \"size=3\""},
        BadScript{"window w1 501 T\nwindow w1 502 U", 2, "window: window name \"w1\" already used on line 1"},
        BadScript{"close", 1, "close: missing WID"}, BadScript{"close w1", 1, "close: unknown window \"w1\""},
        BadScript{"close w1\nwindow w1 501 T", 1, "close: unknown window \"w1\""},
        BadScript{"window w1 501 T\nclose w1 now", 2, "close: unexpected \"now\""},
        BadScript{"window w1 501 T\nsheet w2", 2, "sheet: unknown window \"w2\""},
        BadScript{"window w1 501 T\nclick-red w1 hyper", 2, "click-red: unknown modifier \"hyper\""},
        BadScript{"window w1 501 T\nclick-red w1 \"shift\"", 2, "click-red: unknown modifier \"shift\""},
        BadScript{"window w1 501 T\nclick-red w1 raw=0x1 raw=0x2", 2, "click-red: raw= given twice"},
        BadScript{"window w1 501 T\nclick-red w1 raw=20000", 2,
                  "click-red: bad raw flags \"20000\" (hexadecimal such as 0x20000)"},
        BadScript{"window w1 501 T\nclick-red w1 raw=0x", 2,
                  "click-red: bad raw flags \"0x\" (hexadecimal such as 0x20000)"},
        BadScript{"click 1", 1, "click: missing Y"}, BadScript{"click a 2", 1, "click: bad number \"a\""},
        BadScript{"click 1 2 shift raw=0xq", 1, "click: bad raw flags \"0xq\" (hexadecimal such as 0x20000)"},
        BadScript{"window w1 501 T\nmove w1 1", 2, "move: missing Y"},
        BadScript{"raise w9", 1, "raise: unknown window \"w9\""},
        BadScript{"clock-step", 1, "clock-step: missing SECONDS"},
        BadScript{"clock-step +5", 1, "clock-step: bad time \"+5\" (seconds such as 3600 or -3600)"},
        BadScript{"clock-step --5", 1, "clock-step: bad time \"--5\" (seconds such as 3600 or -3600)"},
        BadScript{"window w1 501 T\nmove w1 1 2 3", 2, "move: unexpected \"3\""},
        BadScript{"window w1 501 T\nresize w1 -5 10", 2, "resize: bad width \"-5\""},
        BadScript{"window w1 501 T\nresize w1 5 tall", 2, "resize: bad height \"tall\""},
        BadScript{"window w1 501 T\nax w1 AXTitle", 2, "ax: missing VALUE"},
        BadScript{"window w1 501 T\nax w1 AXTitel \"x\"", 2, "ax: unknown attribute \"AXTitel\""},
        BadScript{"window w1 501 T\nax w1 AXTitle hello", 2,
                  "ax: bad value \"hello\" (error:CODE, none, true, false, a number, a quoted text or reset)"},
        BadScript{"window w1 501 T\nax w1 AXTitle error:abc", 2, "ax: bad error code \"abc\""},
        BadScript{"window w1 501 T\nax w1 AXTitle error:", 2, "ax: bad error code \"\""},
        BadScript{"window w1 501 T\nax w1.button AXEnabled false", 2,
                  "ax: bad target \"w1.button\" (WID, WID.close or PID)"},
        BadScript{"ax w2 AXTitle none", 1, "ax: unknown window \"w2\""},
        BadScript{"ax w2.close AXEnabled false", 1, "ax: unknown window \"w2\""},
        BadScript{"ax a.b.close AXEnabled false", 1, "ax: bad target \"a.b.close\" (WID, WID.close or PID)"},
        BadScript{"window w1 501 T\nax w1 AXTitle none times=0", 2, "ax: bad count \"0\" (1 or more)"},
        BadScript{"window w1 501 T\nax w1 AXTitle none times=2 times=3", 2, "ax: \"times\" given twice"},
        BadScript{"window w1 501 T\nax w1 AXTitle reset times=2", 2, "ax: reset takes no times="},
        BadScript{"window w1 501 T\nax w1 AXTitle none often", 2, "ax: unknown option \"often\""},
        BadScript{"wait", 1, "wait: missing SECONDS"},
        BadScript{"wait 1.", 1, "wait: bad time \"1.\" (seconds such as 2 or 0.35)"},
        BadScript{"wait -1", 1, "wait: bad time \"-1\" (seconds such as 2 or 0.35)"},
        BadScript{"wait 1234567890", 1, "wait: bad time \"1234567890\" (seconds such as 2 or 0.35)"},
        BadScript{"at 1e3", 1, "at: bad time \"1e3\" (seconds such as 2 or 0.35)"},
        BadScript{"at 5 6", 1, "at: unexpected \"6\""}, BadScript{"show", 1, "show: missing WHAT"},
        BadScript{"show everything", 1,
                  "show: unknown view \"everything\" (activity, settings, watchers, ax-calls, icon, menu, window, "
                  "requests or clipboard)"},
        BadScript{"trace", 1, "trace: missing desktop"},
        BadScript{"trace apps", 1, "trace: expected desktop, not \"apps\""},
        BadScript{"menu-choose", 1, "menu-choose: missing TITLE"},
        BadScript{"main-menu About Dowsel", 1, "main-menu: unexpected \"Dowsel\""},
        BadScript{"answer", 1, "answer: missing BUTTON"},
        BadScript{"tab advanced", 1, "tab: unknown tab \"advanced\" (general, apps, activity, help or about)"},
        BadScript{"close-window now", 1, "close-window: unexpected \"now\""}, BadScript{"ui", 1, "ui: missing CONTROL"},
        BadScript{"ui volume up", 1,
                  "ui: unknown control \"volume\" (live, mode, escape, login, never-quit, add-app or button)"},
        BadScript{"ui live maybe", 1, "ui: live: expected on or off, not \"maybe\""},
        BadScript{"ui mode fast", 1, "ui: mode: expected last-window or red-dot, not \"fast\""},
        BadScript{"ui escape control", 1, "ui: escape: expected shift, option or none, not \"control\""},
        BadScript{"ui never-quit com.x", 1, "ui: never-quit: missing on|off"},
        BadScript{"ui add-app", 1, "ui: add-app: missing PATH"},
        BadScript{"ui add-app cancel /A.app", 1, "ui: add-app: unexpected \"/A.app\""},
        BadScript{"ui button", 1, "ui: button: missing TITLE"},
        BadScript{"os 14.5 arm64", 1, "os: bad version \"14.5\" (such as 14.5.0)"},
        BadScript{"os 14.5.0.1 arm64", 1, "os: bad version \"14.5.0.1\" (such as 14.5.0)"},
        BadScript{"os 14.x.0 arm64", 1, "os: bad version \"14.x.0\" (such as 14.5.0)"},
        BadScript{"login-item", 1, "login-item: missing STATUS"},
        BadScript{"login-item off", 1,
                  "login-item: unknown status \"off\" (not-registered, enabled, requires-approval, not-found, fails "
                  "TEXT or works)"},
        BadScript{"login-item fails", 1, "login-item: missing TEXT"},
        BadScript{"update-server 200", 1, "update-server: missing BODY"},
        BadScript{"update-server 20 \"{}\"", 1, "update-server: bad status \"20\" (such as 200)"},
        BadScript{"update-server 200 \"{}\" after=soon", 1,
                  "update-server: bad time \"soon\" (seconds such as 2 or 0.35)"},
        BadScript{"update-server 200 \"{}\" delay=1", 1, "update-server: unknown option \"delay=1\""},
        BadScript{"bundle Mail.app com.apple.mail", 1, "bundle: bad path \"Mail.app\" (absolute)"},
        BadScript{"window w1 501 \"T", 1, "unterminated quoted text"},
        BadScript{"window w1 501 \"T\"x", 1, "a closing quote must be followed by a blank"},
        BadScript{"window w1 501 a\"b\"", 1, "a quote may only begin a word"},
        BadScript{"window w1 501 \"a\\nb\"", 1, "a backslash in quoted text must be followed by \" or \\"}));

TEST(ParseScript, ReportsEveryBadLineAndKeepsGoing) {
  const ParseResult result = parseScript("app x - -\nwait 1\nclik\n\nwait soon\n", "t.dsim");
  ASSERT_EQ(result.errors.size(), 3u);
  // The errors come in script order, so they can be checked by position.
  EXPECT_EQ(result.errors[0].line, 1);
  EXPECT_EQ(result.errors[1].line, 3);
  EXPECT_EQ(result.errors[2].line, 5);
}

// A mistake on one line is reported there alone, not again where later lines rely on it.
TEST(ParseScript, ALineWithAMistakeStillDeclaresWhatItNames) {
  // In each script the second line is correct only if the first one took effect. The unknown
  // option size=3 and the bad process id x must not keep w1 from being declared, and the extra
  // word after "start untrusted" must not undo the untrusted start that grant-access needs. If a
  // faulty line were dropped whole, each script would give two errors instead of one.
  for (const char* script : {"window w1 501 T size=3\nclose w1\n", "window w1 x T\nax w1.close AXEnabled false\n",
                             "start untrusted now\ngrant-access\n"}) {
    const ParseResult result = parseScript(script, "t.dsim");
    ASSERT_EQ(result.errors.size(), 1u) << script << result.errors.back().text();
    EXPECT_EQ(result.errors[0].line, 1) << script;
  }
}

TEST(ParseScript, ALineInsideASettingsBlockIsNeverAnError) {
  // Outside a block each of the two middle lines would be an error: the first has an unknown
  // command and an open quote, the second an extra word after start. Between "settings" and "end"
  // they are text for the settings file, so neither splitting into words nor command lookup may
  // touch them. The closing "end" is needed, because an open block is an error in itself.
  const ParseResult result = parseScript("settings\nclik \"unterminated\nstart twice\nend\n", "t.dsim");
  EXPECT_TRUE(result.errors.empty());
}

}  // namespace
}  // namespace dowsel::replay
