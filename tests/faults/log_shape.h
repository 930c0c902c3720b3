#pragma once

#include <string>
#include <vector>

namespace dowsel::simtest {

// A line the log writes: a time "HH:mm:ss.SSS", two spaces and a text; fourteen spaces and a text; or the
// empty separator. The text must show something: it may start with blanks but not be only blanks.
bool isWellFormedLogLine(const std::string& line);

// The lines that are not, for a readable failure message.
std::vector<std::string> malformedLogLines(const std::vector<std::string>& lines);

}  // namespace dowsel::simtest
