#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Decoding of window properties. Every property is written by the client that owns the window, so each is
// untrusted input: any type, any format, any bytes, any length. Nothing here trusts a length or an encoding;
// every result is bounded.
namespace dowsel::platform::x11 {

using Atom = std::uint32_t;
using WindowId = std::uint32_t;

// One GetProperty reply, as it came: the type the client claimed, the format (8, 16, 32 or anything), the bytes.
struct PropertyValue {
  Atom type = 0;
  std::uint8_t format = 0;
  std::span<const std::uint8_t> bytes;
};

// The most any text property may yield, in bytes of UTF-8; the rest is dropped at a character boundary.
inline constexpr std::size_t maxTextBytes = 1024;
// The most items any list property may yield.
inline constexpr std::size_t maxListItems = 1024;
// No frame edge is larger than this; a claim beyond it is not a frame.
inline constexpr std::uint32_t maxFrameEdge = 4096;

struct FrameExtents {
  std::uint32_t left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const FrameExtents&) const = default;
};

struct WmClass {
  std::string instance;
  std::string className;
  bool operator==(const WmClass&) const = default;
};

// The atoms a text property may be typed as.
struct TextTypes {
  Atom utf8String = 0;
  Atom string = 0;  // ISO 8859-1
  Atom compoundText = 0;
};

// UTF-8 text: well-formed sequences kept, every other byte replaced by U+FFFD; control characters (C0 such as
// NUL, line feeds and escapes, DEL, C1) and the line and paragraph separators become blanks, in every encoding, so
// that a title is one line wherever it is shown. Latin-1 (STRING) is converted. COMPOUND_TEXT keeps its ASCII,
// Latin-1 and UTF-8 segments (xterm writes any other title as one); the characters of other sets become U+FFFD.
// Other types keep their ASCII only. None when the property is not 8-bit data.
std::optional<std::string> decodeText(const PropertyValue& value, const TextTypes& types);

// WM_CLASS: two NUL-terminated texts, instance then class. A missing class is empty; each text is decoded as
// Latin-1 and bounded like any text.
std::optional<WmClass> decodeWmClass(const PropertyValue& value);

// A list of 32-bit items (CARDINAL, ATOM, WINDOW): empty when the format is not 32; at most maxListItems.
std::vector<std::uint32_t> decodeList(const PropertyValue& value);

// The first 32-bit item, when the format is 32 and there is one.
std::optional<std::uint32_t> decodeFirst(const PropertyValue& value);

// _NET_FRAME_EXTENTS: exactly four edges, none beyond maxFrameEdge; otherwise none.
std::optional<FrameExtents> decodeFrameExtents(const PropertyValue& value);

// WM_HINTS: the window group (its leader), when the hints name one.
std::optional<WindowId> decodeWindowGroup(const PropertyValue& value);

// _MOTIF_WM_HINTS: whether the client asked for no decorations at all (flags bit 1 set, decorations 0).
bool motifHintsUndecorated(const PropertyValue& value);

}  // namespace dowsel::platform::x11
