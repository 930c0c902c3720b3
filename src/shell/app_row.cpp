#include "shell/app_row.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/utf8.h"

namespace dowsel {
namespace {

// Letters of U+00C0…U+017F by their base letter, lower case; empty where there is none (×, ÷) and two
// letters where the base is two (Æ, ß, Œ). Each entry covers one code point, in order.
constexpr std::string_view latinBase[] = {
    "a", "a", "a",  "a",  "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",  // U+00C0
    "d", "n", "o",  "o",  "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "ss",
    "a", "a", "a",  "a",  "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",  // U+00E0
    "d", "n", "o",  "o",  "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "y",
    "a", "a", "a",  "a",  "a", "a", "c",  "c", "c", "c", "c", "c", "c", "c", "d",  "d",  // U+0100
    "d", "d", "e",  "e",  "e", "e", "e",  "e", "e", "e", "e", "e", "g", "g", "g",  "g",
    "g", "g", "g",  "g",  "h", "h", "h",  "h", "i", "i", "i", "i", "i", "i", "i",  "i",  // U+0120
    "i", "i", "ij", "ij", "j", "j", "k",  "k", "k", "l", "l", "l", "l", "l", "l",  "l",
    "l", "l", "l",  "n",  "n", "n", "n",  "n", "n", "n", "n", "n", "o", "o", "o",  "o",  // U+0140
    "o", "o", "oe", "oe", "r", "r", "r",  "r", "r", "r", "s", "s", "s", "s", "s",  "s",
    "s", "s", "t",  "t",  "t", "t", "t",  "t", "u", "u", "u", "u", "u", "u", "u",  "u",  // U+0160
    "u", "u", "u",  "u",  "w", "w", "y",  "y", "y", "z", "z", "z", "z", "z", "z",  "s",
};
constexpr char32_t latinFirst = 0xC0;
constexpr char32_t latinLast = 0x17F;

// The code points of a name; a byte that starts no well-formed sequence stands for itself.
std::u32string codePoints(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::u32string points;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = bytes[i] < 0x80 ? 1 : platform::utf8::sequenceLength(bytes + i, text.size() - i);
    if (length <= 1) {
      points.push_back(bytes[i++]);
      continue;
    }
    char32_t point = bytes[i] & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) point = point << 6 | (bytes[i + k] & 0x3F);
    points.push_back(point);
    i += length;
  }
  return points;
}

char32_t lowerCase(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;                // Latin-1
  if (c == 0x178) return 0xFF;                                               // Ÿ
  if (c >= 0x100 && c <= 0x17E && c != 0x130 && c != 0x138 && c != 0x149) {  // Latin Extended-A pairs
    const bool evenUpper = (c < 0x138) || (c > 0x148 && c < 0x178);
    if (evenUpper ? c % 2 == 0 : c % 2 == 1) return c + 1;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;  // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;                // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

// The primary key sets case and accents aside; the secondary keeps the accents, so "Émile" sorts right after
// an "Emile", not among the letters after "z".
std::pair<std::u32string, std::u32string> sortKeys(std::string_view name) {
  std::pair<std::u32string, std::u32string> keys;
  for (const char32_t c : codePoints(name)) {
    const char32_t lower = lowerCase(c);
    keys.second.push_back(lower);
    if (c >= latinFirst && c <= latinLast && !latinBase[c - latinFirst].empty()) {
      for (const char base : latinBase[c - latinFirst]) keys.first.push_back(static_cast<char32_t>(base));
    } else {
      keys.first.push_back(lower);
    }
  }
  return keys;
}

}  // namespace

bool namesInUserOrder(const std::string& a, const std::string& b) { return sortKeys(a) < sortKeys(b); }

void sortAppRows(std::vector<AppRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const AppRow& a, const AppRow& b) {
    if (a.running != b.running) return a.running;
    return namesInUserOrder(a.name, b.name);
  });
}

}  // namespace dowsel
