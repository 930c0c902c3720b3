/*
 * Turns outside text into one displayable line in a single pass: each UTF-8 sequence is decoded,
 * replaced, dropped or kept, and only what is kept counts towards the limit.
 */
#include "shell/shown_text.h"

#include "platform/utf8.h"

namespace dowsel {
namespace {

constexpr std::string_view replacement = "\uFFFD";

bool becomesASpace(char32_t c) {
  return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isDropped(char32_t c) {
  const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
  const bool reorders =
      c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
  return control || reorders;
}

// Needs a whole, non-empty sequence. The mask strips the lead byte's length bits: for C3 A9 it
// leaves 3, and 3 << 6 | 0x29 gives U+00E9.
char32_t decode(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  if (sequence.size() == 1) return lead;
  char32_t c = lead & (0x7F >> sequence.size());
  for (std::size_t i = 1; i < sequence.size(); ++i) c = (c << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
  return c;
}

}  // namespace

std::string shownText(std::string_view text, std::size_t maximumCharacters) {
  std::string shown;
  std::size_t characters = 0;
  std::size_t cut = 0;  // where the text ends when it has to be cut: after one character less than the most
  for (std::size_t pos = 0; pos < text.size();) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data() + pos);
    std::size_t length = bytes[0] < 0x80 ? 1 : platform::utf8::sequenceLength(bytes, text.size() - pos);
    std::string_view character = replacement;
    if (length == 0) {
      length = 1;
    } else {
      character = text.substr(pos, length);
      const char32_t c = decode(character);
      // Must come before isDropped(), which also matches tabs, line feeds and U+0085.
      if (becomesASpace(c)) {
        character = " ";
      } else if (isDropped(c)) {
        character = {};
      }
    }
    pos += length;
    if (character.empty()) continue;
    // Remembers the cut before knowing whether it is needed. With a limit of 5, "abcde" stays
    // whole, while the "f" of "abcdef" cuts back to "abcd" and adds "…".
    if (characters + 1 == maximumCharacters) cut = shown.size();
    if (++characters > maximumCharacters) {
      shown.resize(cut);
      shown += leftOut;
      return shown;
    }
    shown += character;
  }
  return shown;
}

}  // namespace dowsel
