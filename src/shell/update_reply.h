#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/url.h"
#include "platform/url_session.h"

namespace dowsel {

// The decoded server reply.
struct Latest {
  std::string version;
  std::int64_t build = 0;
  platform::URL url;
  std::vector<std::string> notes;

  bool operator==(const Latest&) const = default;
};

// Bodies larger than this are refused unread: what the transport reads at most.
inline constexpr std::size_t maximumReplyBytes = platform::maximumBodyBytes;

// The reply of a completed transfer, accepted only when all hold:
// the HTTP status is 200; the body is at most maximumReplyBytes; it is JSON whose top level is an object;
// "version" is present and a string; "build" is present and an integer number (a JSON integer token within
// signed 64 bits: not a quoted number, not 2.0, not 1e3, not true); "url" is present, a string, parses with
// parseURL, and its scheme is "https" or "http" (any other scheme, file: or a custom one, is refused: opening it
// could start a local program); "notes" is optional: an array whose every element is a string gives the notes,
// anything else (missing, another type, an array holding a non-string) gives no notes. Other members are ignored.
std::optional<Latest> acceptedReply(int httpStatus, std::string_view body);

// The build number in the program's bundle information, read as a decimal integer: an optional single leading
// "+" or "-" then one or more ASCII digits and nothing else, within signed 64 bits (so "-9223372036854775808"
// is allowed). Anything else, the empty text or none included, is 0.
std::int64_t buildNumber(const std::optional<std::string>& text);

}  // namespace dowsel
