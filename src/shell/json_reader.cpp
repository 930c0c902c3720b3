/*
 * Parses JSON by recursive descent over a single position, pos_, which the read functions share
 * and move forward. On success each leaves pos_ just past what it read; a false result travels up
 * through all the callers and ends the parse. Values are filled in place, so a failed parse may
 * leave them half built, and document() then discards the whole tree.
 */
#include "shell/json_reader.h"

#include <charconv>
#include <cstddef>
#include <system_error>

#include "platform/utf8.h"

namespace dowsel::json {
namespace {

// U+20AC, for example, takes the three-byte branch and becomes E2 82 AC. Surrogates must not be
// passed in; readUnicodeEscape() rejects or combines them first.
void appendUtf8(std::string& out, std::uint32_t codePoint) {
  const auto byte = [&out](std::uint32_t b) { out += static_cast<char>(b); };
  if (codePoint < 0x80) {
    byte(codePoint);
  } else if (codePoint < 0x800) {
    byte(0xC0 | codePoint >> 6);
    byte(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    byte(0xE0 | codePoint >> 12);
    byte(0x80 | (codePoint >> 6 & 0x3F));
    byte(0x80 | (codePoint & 0x3F));
  } else {
    byte(0xF0 | codePoint >> 18);
    byte(0x80 | (codePoint >> 12 & 0x3F));
    byte(0x80 | (codePoint >> 6 & 0x3F));
    byte(0x80 | (codePoint & 0x3F));
  }
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<Value> document() {
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    Value value;
    if (!readValue(value, 0)) return std::nullopt;
    skipWhitespace();
    // Anything left after the value makes the text invalid, such as the 2 in "1 2".
    if (pos_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  // depth: how many arrays and objects hold the value.
  bool readValue(Value& out, int depth) {
    skipWhitespace();
    if (pos_ == text_.size()) return false;
    switch (text_[pos_]) {
      case '{':
        // The outermost container is read at depth 0, so 64 nested levels pass and the 65th is
        // refused before it recurses.
        return depth < maximumDepth && readObject(out.data.emplace<Object>(), depth + 1);
      case '[':
        return depth < maximumDepth && readArray(out.data.emplace<Array>(), depth + 1);
      case '"':
        return readString(out.data.emplace<std::string>());
      case 't':
        out.data = true;
        return readWord("true");
      case 'f':
        out.data = false;
        return readWord("false");
      case 'n':
        out.data = nullptr;
        return readWord("null");
      default:
        // Any other character is tried as a number, and readNumber() refuses what cannot start
        // one, such as a stray bracket or letter.
        return readNumber(out.data.emplace<Number>());
    }
  }

  // depth: that of the members' values.
  bool readObject(Object& out, int depth) {
    ++pos_;
    // The empty object is handled here because the loop insists on a member. After a comma another
    // name must follow, so {"a":1,} fails.
    if (skipPast('}')) return true;
    do {
      skipWhitespace();
      Member& member = out.emplace_back();
      // The quote is checked first because readString() steps over its first character without
      // looking at it.
      if (!at('"') || !readString(member.name) || !skipPast(':') || !readValue(member.value, depth)) return false;
    } while (skipPast(','));
    return skipPast('}');
  }

  bool readArray(Array& out, int depth) {
    ++pos_;
    if (skipPast(']')) return true;
    do {
      if (!readValue(out.emplace_back(), depth)) return false;
    } while (skipPast(','));
    return skipPast(']');
  }

  bool readString(std::string& out) {
    ++pos_;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
    while (pos_ < text_.size()) {
      const unsigned char b = bytes[pos_];
      if (b == '"') {
        ++pos_;
        return true;
      }
      if (b == '\\') {
        if (!readEscape(out)) return false;
      } else if (b < 0x20) {
        // Raw control characters, line feeds included, are allowed in a string only as escapes.
        return false;
      } else {
        const std::size_t length = b < 0x80 ? 1 : platform::utf8::sequenceLength(bytes + pos_, text_.size() - pos_);
        if (length == 0) return false;
        // A multi-byte character is copied whole, and a malformed one fails the parse.
        out.append(text_.substr(pos_, length));
        pos_ += length;
      }
    }
    return false;
  }

  bool readEscape(std::string& out) {
    if (text_.size() - pos_ < 2) return false;
    const char c = text_[pos_ + 1];
    // Moves past the backslash and the letter, so that readUnicodeEscape() starts on the first hex
    // digit.
    pos_ += 2;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out += c;
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        return readUnicodeEscape(out);
      default:
        return false;
    }
  }

  // After "\u": four hex digits, and for a high surrogate the low one's "\uXXXX" after it.
  bool readUnicodeEscape(std::string& out) {
    std::uint32_t codePoint = 0;
    if (!readHex4(codePoint) || (codePoint >= 0xDC00 && codePoint <= 0xDFFF)) return false;
    if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
      std::uint32_t low = 0;
      if (!text_.substr(pos_).starts_with("\\u")) return false;
      pos_ += 2;
      if (!readHex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
      codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
    }
    appendUtf8(out, codePoint);
    return true;
  }

  bool readHex4(std::uint32_t& value) {
    if (text_.size() - pos_ < 4) return false;
    const char* first = text_.data() + pos_;
    const auto [end, error] = std::from_chars(first, first + 4, value, 16);
    pos_ += 4;
    // Conversion stops at the first character that is no hex digit, so "12G4" is caught by the end
    // check, not by the error code.
    return error == std::errc() && end == first + 4;
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  bool readNumber(Number& out) {
    const std::size_t start = pos_;
    skip('-');
    // A leading zero ends the integer part: in "012" only the 0 is read, and the leftover "12"
    // makes the caller fail.
    if (!skip('0') && !(at('1', '9') && skipDigits())) return false;
    out.integer = true;
    if (skip('.')) {
      out.integer = false;
      if (!skipDigits()) return false;
    }
    if (skip('e') || skip('E')) {
      out.integer = false;
      if (!skip('+')) skip('-');
      if (!skipDigits()) return false;
    }
    if (out.integer) {
      std::int64_t value = 0;
      const auto [end, error] = std::from_chars(text_.data() + start, text_.data() + pos_, value);
      // An integer too large for 64 bits, such as 9223372036854775808, is still a valid number;
      // only int64 stays empty.
      if (error == std::errc()) out.int64 = value;
    }
    return true;
  }

  bool readWord(std::string_view word) {
    if (!text_.substr(pos_).starts_with(word)) return false;
    // What follows the word is not looked at here; in "truex" the x fails in the caller.
    pos_ += word.size();
    return true;
  }

  bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  bool at(char low, char high) const { return pos_ < text_.size() && text_[pos_] >= low && text_[pos_] <= high; }

  bool skip(char c) {
    if (!at(c)) return false;
    ++pos_;
    return true;
  }

  // One or more.
  bool skipDigits() {
    const std::size_t start = pos_;
    while (at('0', '9')) ++pos_;
    return pos_ > start;
  }

  bool skipPast(char c) {
    skipWhitespace();
    return skip(c);
  }

  void skipWhitespace() {
    while (at(' ') || at('\t') || at('\n') || at('\r')) ++pos_;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

const Value* find(const Object& object, std::string_view name) {
  // Searching from the end makes the last of several equal names win. The pointer leads into the
  // object and is good only while that object lives unchanged.
  for (auto member = object.rbegin(); member != object.rend(); ++member) {
    if (member->name == name) return &member->value;
  }
  return nullptr;
}

std::optional<Value> parse(std::string_view text) { return Reader(text).document(); }

}  // namespace dowsel::json
