/*
 * Splits one script line into words in a single pass from left to right, stopping at the first
 * error; words read before it stay in the result.
 */
#include "script/words.h"

namespace dowsel::replay {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

SplitLine splitWords(std::string_view line) {
  SplitLine result;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && isBlank(line[i])) ++i;
    // Also reached straight after a word, so a#b gives the word a and then a comment.
    if (i == line.size() || line[i] == '#') return result;

    Word word;
    if (line[i] == '"') {
      word.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\') {
          // The length is tested first, so a backslash at the end of the line is an error, not a
          // read past it.
          if (i == line.size() || (line[i] != '"' && line[i] != '\\')) {
            result.error = "a backslash in quoted text must be followed by \" or \\";
            return result;
          }
          word.text += line[i++];
          continue;
        }
        word.text += c;
      }
      if (!closed) {
        result.error = "unterminated quoted text";
        return result;
      }
      if (i < line.size() && !isBlank(line[i]) && line[i] != '#') {
        result.error = "a closing quote must be followed by a blank";
        return result;
      }
    } else {
      while (i < line.size() && !isBlank(line[i]) && line[i] != '#') {
        if (line[i] == '"') {
          result.error = "a quote may only begin a word";
          return result;
        }
        word.text += line[i++];
      }
    }
    // An empty pair of quotes still adds a word, with empty text and quoted set.
    result.words.push_back(std::move(word));
  }
}

}  // namespace dowsel::replay
