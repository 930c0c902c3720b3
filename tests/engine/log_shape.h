#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dowsel::simtest {

// A line the log writes: a time of day "HH:mm:ss.SSS", two spaces and a text; fourteen spaces and a text; or
// the empty separator. The text must show something (it may start with blanks but not be only blanks) and be
// one line for any reader: well-formed UTF-8 without control characters (C0, DEL, C1) or the line and
// paragraph separators U+2028 and U+2029.
bool isWellFormedLogLine(const std::string& line);

// Whether a text reads as one line everywhere: well-formed UTF-8 without control characters or those separators.
// The empty text is one.
bool isOneLine(std::string_view text);

// The lines that are not, for a readable failure message.
std::vector<std::string> malformedLogLines(const std::vector<std::string>& lines);

}  // namespace dowsel::simtest
