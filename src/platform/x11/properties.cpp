/*
 * Turns the raw bytes of a window property into bounded texts, lists and numbers. Texts go by
 * their type: UTF-8 straight through fromUtf8, COMPOUND_TEXT first through compoundToUtf8 and then
 * the same way, the rest through fromLatin1, so blanking and the length limit are settled in two
 * places. The numeric decoders share words, which counts the whole 32-bit items and gives 0 for
 * any other format, and check it before they call word. No state is kept between calls.
 */
#include "platform/x11/properties.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/utf8.h"

namespace dowsel::platform::x11 {
namespace {

constexpr char replacement[] = "\xEF\xBF\xBD";

// The caller must have checked index against words(); nothing is checked here.
std::uint32_t word(std::span<const std::uint8_t> bytes, std::size_t index) {
  std::uint32_t w = 0;
  // The copy also spares the bytes from having to be aligned for a 32-bit read.
  std::memcpy(&w, bytes.data() + index * 4, 4);  // xcb hands 32-bit items in the client's own byte order
  return w;
}

// Bytes left over after the last whole item are ignored: 10 bytes hold 2 words.
std::size_t words(const PropertyValue& value) { return value.format == 32 ? value.bytes.size() / 4 : 0; }

// Appends one code point below U+0100 (a Latin-1 byte) as UTF-8.
void appendLatin1(std::string& out, unsigned char c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else {
    // The top two bits go in the first byte and the low six in the second: 0xE9 becomes C3 A9.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Asked before each append with the character's full size, so that a character is dropped whole:
// at 1022 bytes one of 3 would make 1025 and ends the text.
bool full(const std::string& out, std::size_t adding) { return out.size() + adding > maxTextBytes; }

// C0, DEL and C1: what would break a line or start a terminal's escape sequence.
bool control(unsigned scalar) { return scalar < 0x20 || (scalar >= 0x7F && scalar < 0xA0); }

// U+2028 and U+2029 end a line as a line feed does.
bool separator(const std::uint8_t* p, std::size_t length) {
  return length == 3 && p[0] == 0xE2 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9);
}

std::string fromUtf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char c = bytes[i];
    if (c < 0x80) {
      if (full(out, 1)) break;
      out += control(c) ? ' ' : static_cast<char>(c);
      ++i;
      continue;
    }
    // A length of 0 marks a byte that starts no well-formed sequence. That byte alone is replaced
    // and decoding resumes at the next, so a valid character after it is kept.
    const std::size_t length = utf8::sequenceLength(bytes.data() + i, bytes.size() - i);
    if (length == 0) {
      if (full(out, 3)) break;
      out += replacement;
      ++i;
      continue;
    }
    // C1 characters take two bytes in UTF-8 and escape the single-byte test above: C2 85 gives (2
    // << 6) | 5 = 0x85, a control.
    const bool c1 = length == 2 && control(((c & 0x1Fu) << 6) | (bytes[i + 1] & 0x3Fu));
    if (c1 || separator(bytes.data() + i, length)) {
      if (full(out, 1)) break;
      out += ' ';
    } else {
      if (full(out, length)) break;
      out.append(reinterpret_cast<const char*>(bytes.data() + i), length);
    }
    i += length;
  }
  return out;
}

std::string fromLatin1(std::span<const std::uint8_t> bytes, bool asciiOnly) {
  std::string out;
  for (const unsigned char c : bytes) {
    if (control(c)) {
      if (full(out, 1)) break;
      out += ' ';
    } else if (c >= 0x80 && asciiOnly) {
      if (full(out, 3)) break;
      out += replacement;
    } else {
      // The limit is on the UTF-8 written, not on the bytes read: from 0xA0 up each byte becomes
      // two.
      if (full(out, c < 0x80 ? 1 : 2)) break;
      appendLatin1(out, c);
    }
  }
  return out;
}

// COMPOUND_TEXT as UTF-8 that fromUtf8 then cleans: it starts as ASCII (GL) and Latin-1 (GR); ESC % G … ESC % @
// is a UTF-8 segment; a designation of any other set to GL or GR makes its characters U+FFFD. Escape and
// direction sequences are dropped, other controls kept for fromUtf8 to blank.
std::string compoundToUtf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  bool utf8 = false;
  bool glAscii = true;
  bool grLatin1 = true;
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char c = bytes[i];
    // Inside a UTF-8 segment 0x9B can be the continuation byte of a character, so there it does
    // not start a sequence.
    if (c == 0x1B || (c == 0x9B && !utf8)) {
      // ESC: intermediates 0x20–0x2F, then a final 0x30–0x7E. CSI: parameters 0x30–0x3F first, a final 0x40–0x7E.
      std::size_t end = i + 1;
      if (c == 0x9B) {
        while (end < bytes.size() && bytes[end] >= 0x30 && bytes[end] <= 0x3F) ++end;
      }
      while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x2F) ++end;
      if (end >= bytes.size() || bytes[end] < 0x30 || bytes[end] > 0x7E) {
        out += ' ';  // not a sequence: a control like any other
        ++i;
        continue;
      }
      // The view leaves out the introducer and keeps the final byte: ESC % G gives "%G".
      const std::string_view sequence(reinterpret_cast<const char*>(bytes.data() + i + 1), end - i);
      if (c == 0x1B && sequence == "%G") {
        utf8 = true;
      } else if (c == 0x1B && sequence == "%@") {
        utf8 = false;
      } else if (c == 0x1B && !utf8 && (sequence.starts_with('(') || sequence.starts_with("$("))) {
        // The two flags change outside UTF-8 segments only, so after ESC % @ the sets chosen
        // before the segment apply again.
        glAscii = sequence == "(B";
      } else if (c == 0x1B && !utf8 &&
                 (sequence.starts_with(')') || sequence.starts_with('-') || sequence.starts_with("$)"))) {
        grLatin1 = sequence == "-A";
      }
      i = end + 1;
      continue;
    }
    // Blanks, C0 controls and DEL pass whatever set GL holds; other bytes below 0x80 need it to be
    // ASCII.
    if (utf8 || c < 0x21 || c == 0x7F || (c < 0x80 && glAscii)) {
      out += static_cast<char>(c);
    } else if (c >= 0xA0 && grLatin1) {
      appendLatin1(out, c);
    } else if (c >= 0x80 && c < 0xA0) {
      appendLatin1(out, c);  // C1, blanked by fromUtf8
    } else {
      // One mark for each byte, so a two-byte character of another set can show as two.
      out += replacement;
    }
    ++i;
  }
  return out;
}

}  // namespace

std::optional<std::string> decodeText(const PropertyValue& value, const TextTypes& types) {
  if (value.format != 8) return std::nullopt;
  // An atom of 0 is one that is not known; without the second test it would match a property of
  // type 0.
  if (value.type == types.utf8String && types.utf8String != 0) return fromUtf8(value.bytes);
  if (value.type == types.compoundText && types.compoundText != 0) {
    const std::string utf8 = compoundToUtf8(value.bytes);
    return fromUtf8({reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()});
  }
  // Only a known STRING type lets bytes from 0x80 up be read as Latin-1.
  return fromLatin1(value.bytes, value.type != types.string || types.string == 0);
}

std::optional<WmClass> decodeWmClass(const PropertyValue& value) {
  if (value.format != 8 || value.bytes.empty()) return std::nullopt;
  const std::span<const std::uint8_t> bytes = value.bytes;
  std::size_t end = 0;
  while (end < bytes.size() && bytes[end] != 0) ++end;
  WmClass result;
  result.instance = fromLatin1(bytes.first(end), false);
  if (end < bytes.size()) {
    // A NUL was found at end, so end + 1 is at most the size and the rest may be empty. In
    // "xterm\0XTerm\0" the NUL is at 5 and the class starts at 6.
    const std::span<const std::uint8_t> rest = bytes.subspan(end + 1);
    std::size_t classEnd = 0;
    while (classEnd < rest.size() && rest[classEnd] != 0) ++classEnd;
    result.className = fromLatin1(rest.first(classEnd), false);
  }
  return result;
}

std::vector<std::uint32_t> decodeList(const PropertyValue& value) {
  // The limit comes before the reserve, so the claimed length does not decide how much memory is
  // taken.
  const std::size_t count = std::min(words(value), maxListItems);
  std::vector<std::uint32_t> items;
  items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) items.push_back(word(value.bytes, i));
  return items;
}

std::optional<std::uint32_t> decodeFirst(const PropertyValue& value) {
  if (words(value) == 0) return std::nullopt;
  return word(value.bytes, 0);
}

std::optional<FrameExtents> decodeFrameExtents(const PropertyValue& value) {
  if (words(value) != 4) return std::nullopt;
  const FrameExtents extents{word(value.bytes, 0), word(value.bytes, 1), word(value.bytes, 2), word(value.bytes, 3)};
  for (const std::uint32_t edge : {extents.left, extents.right, extents.top, extents.bottom}) {
    // One edge too large rejects all four: 4096 passes, 4097 does not.
    if (edge > maxFrameEdge) return std::nullopt;
  }
  return extents;
}

std::optional<WindowId> decodeWindowGroup(const PropertyValue& value) {
  constexpr std::uint32_t windowGroupFlag = 1u << 6;
  constexpr std::size_t groupWord = 8;
  // The group is the ninth word, so hints of eight words name none even with the flag set.
  if (words(value) <= groupWord || (word(value.bytes, 0) & windowGroupFlag) == 0) return std::nullopt;
  const WindowId group = word(value.bytes, groupWord);
  if (group == 0) return std::nullopt;
  return group;
}

bool motifHintsUndecorated(const PropertyValue& value) {
  constexpr std::uint32_t decorationsFlag = 1u << 1;
  if (words(value) < 3) return false;
  // A zero counts only with its flag; without it the client has said nothing about decorations.
  return (word(value.bytes, 0) & decorationsFlag) != 0 && word(value.bytes, 2) == 0;
}

}  // namespace dowsel::platform::x11
