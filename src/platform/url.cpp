/*
 * Checks a text byte by byte against a table built at compile time; it tests which characters
 * occur, not how the parts after the scheme are arranged.
 */
#include "platform/url.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace dowsel::platform {
namespace {

constexpr bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isHexDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Unreserved characters, gen-delims and sub-delims: every byte a URI may hold as itself.
constexpr std::array<bool, 256> allowedAsIs = [] {
  std::array<bool, 256> allowed{};
  // Entries from 128 up stay false, which rejects non-ASCII bytes.
  for (int c = 0; c < 128; ++c) allowed[c] = isAlpha(static_cast<char>(c)) || isDigit(static_cast<char>(c));
  for (unsigned char c : std::string_view("-._~:/?#[]@!$&'()*+,;=")) allowed[c] = true;
  return allowed;
}();

}  // namespace

std::optional<URL> parseURL(std::string_view text) {
  const std::size_t colon = text.find(':');
  // Finding a colon proves the text is not empty, so text[0] can be read; a leading colon fails as
  // a non-letter.
  if (colon == std::string_view::npos || !isAlpha(text[0])) return std::nullopt;
  std::string scheme(text.substr(0, colon));
  for (char& c : scheme) {
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (std::size_t i = colon + 1; i < text.size(); ++i) {
    if (text[i] == '%') {
      // An escape needs three bytes: in "a:%4" the '%' is at index 2 of 4, so 2 remain and the
      // text is rejected before reading past its end.
      if (text.size() - i < 3 || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) return std::nullopt;
      i += 2;
    } else if (!allowedAsIs[static_cast<unsigned char>(text[i])]) {
      return std::nullopt;
    }
  }
  return URL{std::string(text), std::move(scheme)};
}

}  // namespace dowsel::platform
