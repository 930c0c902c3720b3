/*
 * Decides whether log lines have the expected shape, working from the prefix inwards. A non-empty
 * line must open with a valid time and two spaces, or with fourteen spaces; the rest is then
 * decoded one UTF-8 sequence at a time until it ends or a sequence is refused. The functions keep
 * no state, and malformedLogLines returns the refused lines in their original order.
 */
#include "log_shape.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

namespace dowsel::simtest {
namespace {

constexpr std::size_t timeWidth = 12;  // "HH:mm:ss.SSS"

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

bool isTime(std::string_view text) {
  if (text.size() < timeWidth) return false;
  for (std::size_t i = 0; i < timeWidth; ++i) {
    const bool separator = i == 2 || i == 5 || i == 8;
    if (separator ? text[i] != (i == 8 ? '.' : ':') : !isDigit(text[i])) return false;
  }
  return number(text.substr(0, 2)) < 24 && number(text.substr(3, 2)) < 60 && number(text.substr(6, 2)) < 60;
}

// The code point of the UTF-8 sequence at the front of text and its length; none when it is not well formed
// (cut short, overlong, a surrogate, beyond U+10FFFF).
struct Decoded {
  std::uint32_t scalar;
  std::size_t length;
};
// Needs a non-empty text, since it reads the lead byte at once; the loop in isOneLine guarantees
// that.
std::optional<Decoded> decode(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return Decoded{lead, 1};
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || text.size() < length) return std::nullopt;
  // Keeps the lead byte's payload bits: for 0xE2 the length is 3, the mask 0x0F and the result 2.
  std::uint32_t scalar = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    scalar = (scalar << 6) | (byte(i) & 0x3Fu);
  }
  // Indexed by length. 0xC0 0xAF decodes to 0x2F, below the two-byte minimum 0x80, so it is
  // refused as overlong.
  constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (scalar < smallest[length] || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) return std::nullopt;
  return Decoded{scalar, length};
}

// Must see code points, not bytes: continuation bytes of ordinary characters also fall in 0x80 to
// 0x9F.
bool breaksOrControls(std::uint32_t scalar) {
  return scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F) || scalar == 0x2028 || scalar == 0x2029;
}

bool showsSomething(std::string_view text) { return text.find_first_not_of(' ') != std::string_view::npos; }

bool isOneLineOfText(std::string_view text) { return isOneLine(text) && showsSomething(text); }

}  // namespace

bool isOneLine(std::string_view text) {
  while (!text.empty()) {
    const std::optional<Decoded> character = decode(text);
    if (!character || breaksOrControls(character->scalar)) return false;
    text.remove_prefix(character->length);
  }
  return true;
}

bool isWellFormedLogLine(const std::string& line) {
  const std::string_view text(line);
  if (text.empty()) return true;
  // On a short line substr yields a shorter prefix, which fails both tests below, so
  // substr(timeWidth + 2) never starts past the end and throws.
  const std::string_view prefix = text.substr(0, timeWidth + 2);
  if (isTime(text) && prefix.ends_with("  ")) return isOneLineOfText(text.substr(timeWidth + 2));
  if (prefix == std::string_view("              ")) return isOneLineOfText(text.substr(timeWidth + 2));
  return false;
}

std::vector<std::string> malformedLogLines(const std::vector<std::string>& lines) {
  std::vector<std::string> malformed;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(malformed),
               [](const std::string& line) { return !isWellFormedLogLine(line); });
  return malformed;
}

}  // namespace dowsel::simtest
