#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Reading JSON (RFC 8259) documents strictly: the platform's JSON service (NSJSONSerialization), for the replies
// of the update server.
namespace dowsel::platform::json {

struct Number {
  bool integer = false;               // the token had neither a fraction nor an exponent
  std::optional<std::int64_t> int64;  // its value, when it is an integer within signed 64 bits
};

struct Value;
struct Member;
using Array = std::vector<Value>;
using Object = std::vector<Member>;  // in the document's order, repeated names included

struct Value {
  std::variant<std::nullptr_t, bool, Number, std::string, Array, Object> data;
};

struct Member {
  std::string name;
  Value value;
};

// The value of the object's member of that name, the last one when the name repeats; null when there is none.
const Value* find(const Object& object, std::string_view name);

// Arrays and objects nested deeper than this make a document invalid, so hostile input cannot exhaust the stack.
inline constexpr int maximumDepth = 64;

// The document's value, or none unless the text is one JSON value with nothing but whitespace around it, after
// an optional UTF-8 byte-order mark. The text must be UTF-8, an escaped surrogate must be half of a pair, and
// every number within a double's range (about 1.8e308), as RFC 8259 lets a reader ask.
std::optional<Value> parse(std::string_view text);

}  // namespace dowsel::platform::json
