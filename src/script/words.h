#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dowsel::replay {

// One word of a script line. A quoted word is always literal text, never a keyword.
struct Word {
  std::string text;
  bool quoted = false;
  bool operator==(const Word&) const = default;
};

struct SplitLine {
  std::vector<Word> words;
  std::optional<std::string> error;  // set when the line cannot be split
};

// Blanks separate words; "…" holds blanks, \" and \\; # outside quotes starts a comment.
SplitLine splitWords(std::string_view line);

}  // namespace dowsel::replay
