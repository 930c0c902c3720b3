#pragma once

#include <string>
#include <vector>

namespace dowsel {

// The whole lines of what a log has written so far; a last line without its line break is not yet whole.
inline std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace dowsel
