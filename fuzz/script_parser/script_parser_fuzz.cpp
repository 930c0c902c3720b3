// Any bytes as a session script. Besides not crashing, the parser must keep its promise about lines:
// errors name real lines in file order, and a clean script's commands come one a line, in file order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "script/script_parser.h"

namespace {

using dowsel::replay::parseScript;

void check(bool holds, std::string_view what, int line) {
  if (holds) return;
  std::cerr << "script parser: " << what << " (line " << line << ")" << std::endl;
  std::abort();
}

// Lines as the parser counts them: a last line without a line feed counts, an empty tail does not.
int lineCount(std::string_view text) {
  const auto feeds = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  return feeds + (text.empty() || text.back() == '\n' ? 0 : 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string file = "fuzz.dsim";
  const auto parsed = parseScript(text, file);
  const int lines = lineCount(text);

  int previous = 0;
  for (const auto& error : parsed.errors) {
    check(error.file == file, "an error names another file", error.line);
    check(error.line >= 1 && error.line <= lines, "an error names a line the script does not have", error.line);
    check(error.line >= previous, "errors out of file order", error.line);
    check(!error.message.empty(), "an error without a message", error.line);
    previous = error.line;
  }
  if (!parsed.errors.empty()) return 0;

  previous = 0;
  for (const auto& command : parsed.script.commands) {
    check(command.line > previous && command.line <= lines, "commands out of file order or beyond the end",
          command.line);
    previous = command.line;
  }
  return 0;
}
