/*
 * Runs a table of sample lines through isWellFormedLogLine and compares each verdict with the
 * expected one. The refused rows cover the prefix, the time ranges, control characters and
 * separators, and broken UTF-8.
 */
#include "log_shape.h"

#include <gtest/gtest.h>

#include <string>

namespace dowsel::simtest {
namespace {

struct Case {
  const char* what;
  std::string line;
  bool wellFormed;
};

// The checks of the soaks trust this shape: it must refuse each way a line can go wrong.
TEST(LogShapeTest, TellsTheLinesTheLogWritesFromBrokenOnes) {
  // The NUL row passes its length, 14 for the prefix plus 3, because a string built from the bare
  // literal would end at the NUL and leave a well-formed line. Written-out escapes are accepted
  // since a backslash is an ordinary character. The row without text leaves an empty rest, which
  // isOneLine accepts, so only the demand for something visible refuses it.
  const Case cases[] = {
      {"a timestamped line", "09:00:00.000  Dowsel", true},
      {"typographic characters", "23:59:59.999  Bravo “Pro” — quit → done…", true},
      {"a detail line", "              log file: /home/u/Dowsel.log", true},
      {"the separator", "", true},
      {"escapes written out", "09:00:00.000  Char\\u{1B}lie \\n \\x{FF}", true},
      {"no text", "09:00:00.000  ", false},
      {"only blanks", "              ", false},
      {"one space after the time", "09:00:00.000 Dowsel", false},
      {"no time", "Dowsel", false},
      {"an hour past the day", "24:00:00.000  Dowsel", false},
      {"a minute past the hour", "09:60:00.000  Dowsel", false},
      {"a second past the minute", "09:00:60.000  Dowsel", false},
      {"a comma before the milliseconds", "09:00:00,000  Dowsel", false},
      {"a carriage return", "09:00:00.000  two\rparts", false},
      {"a tab", "09:00:00.000  a\tb", false},
      {"an escape character", "09:00:00.000  Char\x1Blie", false},
      {"a NUL", std::string("09:00:00.000  a\0b", 17), false},
      {"DEL", "09:00:00.000  a\x7F", false},
      {"a C1 control", "09:00:00.000  a\xC2\x85", false},
      {"a line separator", "09:00:00.000  a\u2028b", false},
      {"a paragraph separator", "              a\xE2\x80\xA9", false},
      {"a stray byte", "09:00:00.000  not UTF-8 \xFF", false},
      {"a sequence cut short", "09:00:00.000  cut \xE2\x80", false},
      {"an overlong form", "09:00:00.000  \xC0\xAF", false},
      {"a surrogate", "09:00:00.000  \xED\xA0\x80", false},
      {"beyond U+10FFFF", "09:00:00.000  \xF4\x90\x80\x80", false},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all failing rows by their
  // description.
  for (const Case& c : cases) EXPECT_EQ(isWellFormedLogLine(c.line), c.wellFormed) << c.what;
}

}  // namespace
}  // namespace dowsel::simtest
