/*
 * Checks the layout of log lines by position: a time or blanks in front, then a text that must not
 * be empty to the eye.
 */
#include "log_shape.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace dowsel::simtest {
namespace {

constexpr std::size_t timeWidth = 12;  // "HH:mm:ss.SSS"

// The cast is needed because isdigit is undefined for negative values, which the bytes of
// non-ASCII text can be where char is signed.
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

bool isTime(std::string_view text) {
  if (text.size() < timeWidth) return false;
  for (std::size_t i = 0; i < timeWidth; ++i) {
    // Only the shape counts, not the range: 09:00:16.300 passes, and so would 99:99:99.999.
    const bool separator = i == 2 || i == 5 || i == 8;
    if (separator ? text[i] != (i == 8 ? '.' : ':') : !isDigit(text[i])) return false;
  }
  return true;
}

bool showsSomething(std::string_view text) {
  // A carriage return would split the line for any reader but ours.
  return std::any_of(text.begin(), text.end(), [](char c) { return c != ' '; }) &&
         text.find('\r') == std::string_view::npos;
}

}  // namespace

bool isWellFormedLogLine(const std::string& line) {
  const std::string_view text(line);
  if (text.empty()) return true;
  // A shorter line gives a shorter prefix, which then fails both tests below. The later substr(14)
  // is therefore reached only with at least 14 characters.
  const std::string_view prefix = text.substr(0, timeWidth + 2);
  if (isTime(text) && prefix.ends_with("  ")) return showsSomething(text.substr(timeWidth + 2));
  if (prefix == std::string_view("              ")) return showsSomething(text.substr(timeWidth + 2));
  return false;
}

std::vector<std::string> malformedLogLines(const std::vector<std::string>& lines) {
  std::vector<std::string> malformed;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(malformed),
               [](const std::string& line) { return !isWellFormedLogLine(line); });
  return malformed;
}

}  // namespace dowsel::simtest
