// Any bytes as any window property, of any type and format, as a client may set it. Besides not crashing:
// every text comes out well-formed UTF-8 without control characters or line separators and within its bound,
// and every list within its bound.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <span>
#include <string_view>

#include "platform/utf8.h"
#include "platform/x11/properties.h"

namespace {

using namespace dowsel::platform::x11;

void check(bool holds, std::string_view what) {
  if (holds) return;
  std::cerr << "x11 properties: " << what << std::endl;
  __builtin_trap();
}

void checkText(const std::string& text) {
  check(text.size() <= maxTextBytes, "a text beyond its bound");
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    if (p[i] < 0x80) {
      check(p[i] >= 0x20 && p[i] != 0x7F, "a control character in a text");
      ++i;
      continue;
    }
    const std::size_t length = dowsel::platform::utf8::sequenceLength(p + i, text.size() - i);
    check(length > 0, "a text that is not UTF-8");
    check(!(length == 2 && p[i] == 0xC2 && p[i + 1] < 0xA0), "a C1 control in a text");
    check(!(length == 3 && p[i] == 0xE2 && p[i + 1] == 0x80 && (p[i + 2] == 0xA8 || p[i + 2] == 0xA9)),
          "a line separator in a text");
    i += length;
  }
}

}  // namespace

// The first two bytes choose the type (UTF8_STRING, STRING, COMPOUND_TEXT or another) and the format; the rest is
// the value.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  constexpr TextTypes types{100, 31, 34};
  constexpr Atom typesByByte[] = {types.utf8String, types.string, types.compoundText, 7};
  const Atom type = typesByByte[data[0] % 4];
  const std::uint8_t format = data[1] % 4 == 0 ? 8 : data[1] % 4 == 1 ? 16 : data[1] % 4 == 2 ? 32 : data[1];
  const PropertyValue value{type, format, std::span<const std::uint8_t>(data + 2, size - 2)};

  if (const auto text = decodeText(value, types)) checkText(*text);
  if (const auto wmClass = decodeWmClass(value)) {
    checkText(wmClass->instance);
    checkText(wmClass->className);
  }
  check(decodeList(value).size() <= maxListItems, "a list beyond its bound");
  if (const auto extents = decodeFrameExtents(value)) {
    for (const std::uint32_t edge : {extents->left, extents->right, extents->top, extents->bottom}) {
      check(edge <= maxFrameEdge, "a frame edge beyond its bound");
    }
  }
  (void)motifHintsUndecorated(value);
  (void)decodeWindowGroup(value);
  (void)decodeFirst(value);
  return 0;
}
