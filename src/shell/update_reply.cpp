/*
 * Decodes the update server's reply and reads the program's own build number, keeping no state.
 * acceptedReply tests status and size before parsing, then needs each required member to have the
 * right type; one failure refuses the whole reply, while unusable notes merely become none.
 */
#include "shell/update_reply.h"

#include <charconv>
#include <system_error>
#include <utility>
#include <variant>

#include "platform/json.h"

namespace dowsel {
namespace {

namespace json = platform::json;

// The member's value when it is present and a T.
template <class T>
const T* member(const json::Object& object, std::string_view name) {
  // A missing member and one of another type both give null. The pointer refers into the parsed
  // object, which must outlive it.
  const json::Value* value = json::find(object, name);
  return value ? std::get_if<T>(&value->data) : nullptr;
}

std::vector<std::string> notesOf(const json::Object& reply) {
  const auto* notes = member<json::Array>(reply, "notes");
  if (!notes) return {};
  std::vector<std::string> texts;
  for (const json::Value& note : *notes) {
    const auto* text = std::get_if<std::string>(&note.data);
    // One bad element discards the notes already collected: ["a", 2] gives none, not "a".
    if (!text) return {};
    texts.push_back(*text);
  }
  return texts;
}

}  // namespace

std::optional<Latest> acceptedReply(int httpStatus, std::string_view body) {
  if (httpStatus != 200 || body.size() > maximumReplyBytes) return std::nullopt;
  const auto document = json::parse(body);
  const auto* reply = document ? std::get_if<json::Object>(&document->data) : nullptr;
  if (!reply) return std::nullopt;
  const auto* version = member<std::string>(*reply, "version");
  const auto* build = member<json::Number>(*reply, "build");
  const auto* urlText = member<std::string>(*reply, "url");
  if (!version || !build || !build->int64 || !urlText) return std::nullopt;
  auto url = platform::parseURL(*urlText);
  if (!url || (url->scheme != "https" && url->scheme != "http")) return std::nullopt;
  return Latest{*version, *build->int64, std::move(*url), notesOf(*reply)};
}

std::int64_t buildNumber(const std::optional<std::string>& text) {
  if (!text) return 0;
  std::string_view digits = *text;
  // from_chars takes a "-" but no "+", so a "+" is stepped over here, and must not lead to a "-".
  if (digits.starts_with('+')) {
    digits.remove_prefix(1);
    if (digits.starts_with('-')) return 0;
  }
  std::int64_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [last, error] = std::from_chars(digits.data(), end, value);
  // Both tests are needed: "12a" parses as 12 but stops before the "a", while empty or overflowing
  // text sets the error.
  return error == std::errc() && last == end ? value : 0;
}

}  // namespace dowsel
