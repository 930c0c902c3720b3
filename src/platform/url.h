#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dowsel::platform {

// The parsed form of a text that is a valid URL: it has a scheme and holds no character RFC 3986 disallows.
struct URL {
  std::string text;    // the whole text, unchanged (the URL's absolute string)
  std::string scheme;  // lower-cased

  bool operator==(const URL&) const = default;
};

// None unless the text is a valid URL: a scheme (ALPHA *( ALPHA / DIGIT / "+" / "-" / "." )) followed by ":",
// and every character one RFC 3986 allows in a URI (unreserved, reserved gen-delims and sub-delims, and "%"
// followed by two hex digits). Nothing is percent-encoded on the caller's behalf: a space, a control character,
// a non-ASCII byte, "<", ">", '"', "{", "}", "|", "\\", "^", "`", or a "%" not followed by two hex digits makes
// it invalid. The empty text is invalid.
std::optional<URL> parseURL(std::string_view text);

}  // namespace dowsel::platform
