#include "platform/json.h"

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace dowsel::platform::json {
namespace {

using Library = nlohmann::json;

// Builds our values from the library's parse events. The library checks the grammar, UTF-8, escapes and
// surrogate pairs; what it does not keep is kept here: members in the document's order with repeated names,
// an integer token apart from its value, and the bound on nesting.
class Builder {
 public:
  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(Library::number_integer_t value) { return put(Number{true, value}); }
  bool number_unsigned(Library::number_unsigned_t value) {
    if (value > static_cast<Library::number_unsigned_t>(INT64_MAX)) return put(Number{true, std::nullopt});
    return put(Number{true, static_cast<std::int64_t>(value)});
  }
  // The library reads an integer token beyond 64 bits as a floating-point number: the token tells them apart.
  bool number_float(Library::number_float_t, const Library::string_t& token) {
    return put(Number{token.find_first_of(".eE") == Library::string_t::npos, std::nullopt});
  }
  bool string(Library::string_t& text) { return put(std::move(text)); }
  bool binary(Library::binary_t&) { return false; }  // only the binary formats have these
  bool start_object(std::size_t) { return open(Object{}); }
  bool key(Library::string_t& name) {
    std::get<Object>(open_.back()->data).push_back(Member{std::move(name), {}});
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Array{}); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const Library::exception&) { return false; }

  Value document;

 private:
  // Where the value just read goes: the document, the array's next element, or the member just named.
  Value& slot() {
    if (open_.empty()) return document;
    Value& container = *open_.back();
    if (auto* array = std::get_if<Array>(&container.data)) return array->emplace_back();
    return std::get<Object>(container.data).back().value;
  }

  template <class T>
  bool put(T&& value) {
    slot().data = std::forward<T>(value);
    return true;
  }

  // A container stays where it is while it is open: nothing is added to the one holding it until it closes.
  template <class Container>
  bool open(Container container) {
    if (open_.size() == maximumDepth) return false;
    Value& value = slot();
    value.data = std::move(container);
    open_.push_back(&value);
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  std::vector<Value*> open_;  // the arrays and objects being read, outermost first
};

}  // namespace

const Value* find(const Object& object, std::string_view name) {
  for (auto member = object.rbegin(); member != object.rend(); ++member) {
    if (member->name == name) return &member->value;
  }
  return nullptr;
}

std::optional<Value> parse(std::string_view text) {
  // The library takes a NUL byte for the end of its input, and would accept whatever follows one. A NUL is
  // never JSON: not whitespace, and raw in a string it is a control character.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  Builder builder;
  // Strict: one value and nothing after it; no comments. A byte-order mark is taken only as the first bytes.
  if (!Library::sax_parse(text.data(), text.data() + text.size(), &builder)) return std::nullopt;
  return std::move(builder.document);
}

}  // namespace dowsel::platform::json
