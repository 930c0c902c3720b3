// Any bytes as the body of a reply with status 200. Besides not crashing: a reply that is accepted must keep
// every rule that can be checked without a JSON reader, and written out again as JSON, with every character
// outside printable ASCII escaped, it must be accepted as the same reply. What an alert shows of its texts is
// one line of UTF-8 within its length, without control characters or the marks that reorder text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/url.h"
#include "shell/shown_text.h"
#include "shell/update_reply.h"

namespace {

using dowsel::Latest;

void check(bool holds, std::string_view what) {
  if (holds) return;
  std::cerr << "update reply: " << what << std::endl;
  __builtin_trap();
}

// The code points of well-formed UTF-8, or none. Decoded here, not checked with the readers' own function,
// so that a fault there is not repeated here.
std::optional<std::u32string> codePoints(std::string_view text) {
  constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};  // by sequence length: no overlong forms
  std::u32string points;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80         ? 1
                               : lead >> 5 == 0x6  ? 2
                               : lead >> 4 == 0xE  ? 3
                               : lead >> 3 == 0x1E ? 4
                                                   : 0;
    if (length == 0 || text.size() - i < length) return std::nullopt;
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      point = point << 6 | (next & 0x3F);
    }
    if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return std::nullopt;
    points += point;
    i += length;
  }
  return points;
}

void appendEscape(std::string& json, char32_t unit) {
  char escape[7];
  std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
  json += escape;
}

// The text as a JSON string: printable ASCII as itself, anything else as \uXXXX, in pairs beyond U+FFFF.
std::string quoted(std::string_view text) {
  const auto points = codePoints(text);
  check(points.has_value(), "an accepted text is not UTF-8");
  std::string json = "\"";
  for (char32_t point : *points) {
    if (point == '"' || point == '\\') json += '\\';
    if (point >= 0x20 && point < 0x7F) {
      json += static_cast<char>(point);
    } else if (point < 0x10000) {
      appendEscape(json, point);
    } else {
      appendEscape(json, 0xD800 + ((point - 0x10000) >> 10));
      appendEscape(json, 0xDC00 + ((point - 0x10000) & 0x3FF));
    }
  }
  return json + '"';
}

std::string written(const Latest& latest) {
  std::string notes;
  for (const auto& note : latest.notes) notes += (notes.empty() ? "" : ",") + quoted(note);
  return R"({"version":)" + quoted(latest.version) + R"(,"build":)" + std::to_string(latest.build) + R"(,"url":)" +
         quoted(latest.url.text) + R"(,"notes":[)" + notes + "]}";
}

void checkShown(const std::string& text) {
  constexpr std::size_t most = 40;
  const auto points = codePoints(dowsel::shownText(text, most));
  check(points.has_value(), "a shown text is not UTF-8");
  check(points->size() <= most, "a shown text is longer than its most");
  for (char32_t point : *points) {
    const bool control = point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x2028 || point == 0x2029;
    const bool reorders = point == 0x061C || point == 0x200E || point == 0x200F ||
                          (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
    check(!control && !reorders, "a shown text holds a control character or a mark that reorders text");
  }
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The body's text between blanks, after a byte-order mark.
std::string_view trimmed(std::string_view body) {
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  while (!body.empty() && isBlank(body.front())) body.remove_prefix(1);
  while (!body.empty() && isBlank(body.back())) body.remove_suffix(1);
  return body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto accepted = dowsel::acceptedReply(200, body);
  if (!accepted) return 0;
  const Latest& latest = *accepted;

  check(body.size() <= dowsel::maximumReplyBytes, "a body over the cap is accepted");
  check(codePoints(body).has_value(), "a body that is not UTF-8 is accepted");
  const std::string_view object = trimmed(body);
  check(object.starts_with('{') && object.ends_with('}'), "a body that is not one object is accepted");
  check(!dowsel::acceptedReply(404, body), "a reply with status 404 is accepted");

  const auto url = dowsel::platform::parseURL(latest.url.text);
  check(url == latest.url, "the url is not what parseURL makes of its text");
  check(latest.url.scheme == "https" || latest.url.scheme == "http", "a url that is neither https nor http");

  // With no escape in the body, what was decoded must stand in it as it is.
  if (body.find('\\') == std::string_view::npos) {
    const auto holds = [body](const std::string& text) { return body.find('"' + text + '"') != body.npos; };
    check(holds(latest.version) && holds(latest.url.text), "the version or the url is not in the body");
    for (const auto& note : latest.notes) check(holds(note), "a note is not in the body");
    check(body.find(std::to_string(latest.build)) != body.npos, "the build is not in the body");
  }

  check(dowsel::acceptedReply(200, written(latest)) == latest, "the reply written out again reads differently");

  checkShown(latest.version);
  for (const auto& note : latest.notes) checkShown(note);
  return 0;
}
