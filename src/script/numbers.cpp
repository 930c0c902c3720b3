/*
 * Converts the script's number text to typed values and formats durations back. The parsers check
 * the characters themselves before std::from_chars converts, because its grammar differs from the
 * script's. A wrong form or an overflow gives an empty optional, not an exception.
 */
#include "script/numbers.h"

#include <charconv>
#include <cstdint>

namespace dowsel::replay {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!isDigit(c)) return false;
  }
  return true;
}

// Digits, optionally a point and more digits.
bool isUnsignedDecimal(std::string_view s) {
  const auto point = s.find('.');
  if (point == std::string_view::npos) return allDigits(s);
  return allDigits(s.substr(0, point)) && allDigits(s.substr(point + 1));
}

// Takes off one sign at most, so "--3" leaves "-3", which the digit check then refuses.
std::string_view withoutSign(std::string_view s, bool allowPlus) {
  if (!s.empty() && (s.front() == '-' || (allowPlus && s.front() == '+'))) s.remove_prefix(1);
  return s;
}

template <typename Int>
std::optional<Int> parseInteger(std::string_view text, int base) {
  Int value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
  // Text left over after the number is a failure too, not just overflow.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<platform::Duration> parseSeconds(std::string_view text) {
  if (!isUnsignedDecimal(text)) return std::nullopt;
  const auto point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // Up to a billion seconds keeps every sum of script times far inside 64 bits of microseconds.
  if (whole.size() > 9) return std::nullopt;

  // At most nine checked digits remain, so the parse cannot fail and the product fits. For "0.35"
  // the loop then adds 3 * 100,000 and 5 * 10,000, giving 350,000.
  std::int64_t micros = *parseInteger<std::int64_t>(whole, 10) * 1'000'000;
  std::int64_t scale = 100'000;
  for (std::size_t i = 0; i < fraction.size() && i < 6; ++i, scale /= 10) micros += (fraction[i] - '0') * scale;
  // The carry may reach the seconds: "1.9999995" gives 1,999,999 and then 2,000,000.
  if (fraction.size() > 6 && fraction[6] >= '5') ++micros;  // to the nearest microsecond, half up
  return platform::Duration::microseconds(micros);
}

std::string formatSeconds(platform::Duration d) {
  const std::int64_t us = d.inMicroseconds();
  // The sign is kept apart because -500,000 / 1,000,000 is 0 and would lose it; the result is
  // "-0.5".
  const std::int64_t magnitude = us < 0 ? -us : us;
  std::string text = us < 0 ? "-" : "";
  text += std::to_string(magnitude / 1'000'000);
  if (const std::int64_t fraction = magnitude % 1'000'000; fraction != 0) {
    std::string digits = std::to_string(fraction);
    // Leading zeros give the digits their place: 1 becomes "000001". The fraction is not zero, so
    // the trimming below stops at a digit.
    digits.insert(0, 6 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return text;
}

std::optional<platform::ProcessId> parseProcessId(std::string_view text) {
  // A plus is refused here, as std::from_chars does not take one.
  if (!allDigits(withoutSign(text, false))) return std::nullopt;
  return parseInteger<platform::ProcessId>(text, 10);
}

std::optional<platform::AXError> parseCode(std::string_view text) {
  const std::string_view digits = withoutSign(text, true);
  if (!allDigits(digits)) return std::nullopt;
  // The magnitude is read in 64 bits because that of -2147483648 does not fit in 32.
  const auto magnitude = parseInteger<std::int64_t>(digits, 10);
  if (!magnitude) return std::nullopt;
  const std::int64_t value = text.front() == '-' ? -*magnitude : *magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<platform::AXError>(value);
}

std::optional<double> parseNumber(std::string_view text) {
  // Keeps out "inf", "nan" and "1e5", which std::from_chars would accept.
  if (!isUnsignedDecimal(withoutSign(text, false))) return std::nullopt;
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<platform::ModifierFlags> parseHexFlags(std::string_view text) {
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return std::nullopt;
  // std::from_chars knows no "0x" prefix, so it is cut off first.
  const std::string_view digits = text.substr(2);
  for (char c : digits) {
    const bool hex = isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return std::nullopt;
  }
  return parseInteger<platform::ModifierFlags>(digits, 16);
}

std::optional<int> parseCount(std::string_view text) {
  if (!allDigits(text)) return std::nullopt;
  const auto value = parseInteger<int>(text, 10);
  if (!value || *value < 1) return std::nullopt;
  return value;
}

}  // namespace dowsel::replay
