/*
 * Decodes hand-built window properties and compares the results with what the program should see:
 * text in several encodings, the WM_CLASS pair, frame extents, lists, WM_HINTS and Motif hints.
 * Each value is a type atom, a format in bits and a view of raw bytes, so no X server takes part.
 * bytes() and words() prepare that data, and the `types` table tells the text decoder which atom
 * stands for which encoding. Because a value only points at its data, the data must live until the
 * decoder returns.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/x11/properties.h"

namespace dowsel::platform::x11 {
namespace {

constexpr TextTypes types{100, 31, 34};
constexpr Atom otherEncoding = 7;

// The result points into `s`. A string made in the call dies at the end of the full expression, so
// decode within it and do not keep the value in a variable.
PropertyValue bytes(const std::string& s, Atom type = types.utf8String, std::uint8_t format = 8) {
  return {type, format, {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}};
}

// Lays the items out as 32-bit words in the machine's own byte order, four bytes each: {1, 1, 20,
// 5} becomes 16 bytes. Keep the returned vector in a variable while a property value refers to it.
std::vector<std::uint8_t> words(const std::vector<std::uint32_t>& items) {
  std::vector<std::uint8_t> out(items.size() * 4);
  std::memcpy(out.data(), items.data(), out.size());
  return out;
}

struct TextCase {
  const char* what;
  std::string raw;
  Atom type;
  std::string expected;
};

TEST(X11Properties, TextsComeOutAsUtf8WithoutControlCharacters) {
  // Literals are split where a letter after a hex escape is itself a hex digit, since "\xffb"
  // would be read as one escape. Each invalid byte gets its own U+FFFD (EF BF BD), so the overlong
  // pair C0 80 gives two. A control becomes one blank however many bytes it took: C2 85 shrinks to
  // a single space.
  const TextCase cases[] = {
      {"UTF-8 kept", "Caf\xc3\xa9 \xe2\x80\x94 notes", types.utf8String, "Caf\xc3\xa9 \xe2\x80\x94 notes"},
      {"broken UTF-8 replaced",
       "a\xff"
       "b\xc0\x80",
       types.utf8String,
       "a\xef\xbf\xbd"
       "b\xef\xbf\xbd\xef\xbf\xbd"},
      {"line breaks and escapes blanked", "one\ntwo\x1b[31m", types.utf8String, "one two [31m"},
      {"Latin-1 converted", "Caf\xe9", types.string, "Caf\xc3\xa9"},
      {"other encodings keep their ASCII", "ab\xe9", otherEncoding, "ab\xef\xbf\xbd"},
      // A title is one line in the log and in a menu alike: DEL and C1 (NEL, CSI, APC) are controls too.
      {"DEL blanked beside what is kept", "~\x7f\x1f !", types.utf8String, "~   !"},
      {"C1 in UTF-8 blanked", "\xc2\x80\xc2\x85\xc2\x9b\xc2\x9f\xc2\xa0.", types.utf8String, "    \xc2\xa0."},
      {"line and paragraph separators blanked",
       "a\xe2\x80\xa8"
       "b\xe2\x80\xa9"
       "c\xe2\x80\xaf",
       types.utf8String, "a b c\xe2\x80\xaf"},
      {"Latin-1 DEL and C1 blanked", "~\x7f\x80\x85\x9b\x9f\xa0", types.string, "~     \xc2\xa0"},
      {"other encodings blank DEL and C1", "~\x7f\x85\x9b\x9f\xa0", otherEncoding, "~    \xef\xbf\xbd"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(decodeText(bytes(c.raw, c.type), types), c.expected) << c.what;
  }
  EXPECT_EQ(decodeText(bytes("abcd", types.utf8String, 32), types), std::nullopt) << "not 8-bit data";
}

// xterm writes a title that is not Latin-1 as COMPOUND_TEXT with a UTF-8 segment; older clients designate other
// character sets.
TEST(X11Properties, CompoundTextKeepsItsLatin1AndUtf8) {
  // ESC % G opens a UTF-8 segment and ESC % @ closes it. Text in a set that is not decoded gives
  // one U+FFFD per byte, so "xy" after ESC $ ( B gives two. A lone ESC that starts no sequence is
  // a control like others, hence the blank after the final "e".
  const TextCase cases[] = {
      {"a UTF-8 segment", "evil\x1b%G\xe2\x80\x94ok\x1b%@.txt", types.compoundText, "evil\xe2\x80\x94ok.txt"},
      {"Latin-1 as it starts",
       "Gr\xfc\xdf"
       "e",
       types.compoundText,
       "Gr\xc3\xbc\xc3\x9f"
       "e"},
      {"another set in GL, then ASCII again", "\x1b$(Bxy\x1b(Bab", types.compoundText,
       "\xef\xbf\xbd\xef\xbf\xbd"
       "ab"},
      {"another set in GR, then Latin-1 again", "\x1b-F\xe1\x1b-A\xe1", types.compoundText, "\xef\xbf\xbd\xc3\xa1"},
      {"direction sequences dropped",
       "\x9b"
       "1]abc\x9b]",
       types.compoundText, "abc"},
      {"controls blanked, in a UTF-8 segment too",
       "a\x1b%Gb\nc\xc2\x85"
       "d\x1b%@e\x1b",
       types.compoundText, "ab c de "},
      {"broken UTF-8 in a segment replaced", "\x1b%G\xff\x1b%@", types.compoundText, "\xef\xbf\xbd"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(decodeText(bytes(c.raw, c.type), types), c.expected) << c.what;
  }
}

TEST(X11Properties, EveryTextIsBoundedWhateverItsEncoding) {
  // A non-ASCII byte of an unknown encoding becomes three bytes: the bound holds for it too.
  for (const Atom type : {types.utf8String, types.string, types.compoundText, otherEncoding}) {
    // The decoded text has to exceed maxTextBytes for the lower limit below to hold. As Latin-1
    // each FF becomes two bytes, so even the shortest result would be 2 MiB uncut.
    const auto text = decodeText(bytes(std::string(1 << 20, '\xff'), type), types);
    ASSERT_TRUE(text);
    EXPECT_LE(text->size(), maxTextBytes) << type;
    // A character of two or three bytes that no longer fits leaves at most two bytes unused. A
    // shorter result would mean the text was cut too early.
    EXPECT_GT(text->size(), maxTextBytes - 4) << type;
  }
}

struct CapCase {
  const char* what;
  std::string raw;
  Atom type;
  // Counted in UTF-8 bytes after decoding, not in bytes of `raw`.
  std::size_t expectedBytes;
};

// The bound is exact: a text that fits is kept whole, and the rest is cut before the first character that does not.
TEST(X11Properties, TheTextBoundKeepsAllThatFitsAndCutsAtACharacter) {
  // The names tell how much room is left before the last character. A replacement needs three
  // bytes: after threeShort it fills the bound exactly, after twoShort it is dropped whole and the
  // size stays at maxTextBytes - 2. C2 85 after oneShort still fits, because its blank takes one
  // byte.
  const std::string fits(maxTextBytes, 'a');
  const std::string oneShort(maxTextBytes - 1, 'a');
  const std::string twoShort(maxTextBytes - 2, 'a');
  const std::string threeShort(maxTextBytes - 3, 'a');
  const CapCase cases[] = {
      {"UTF-8 that fits", fits, types.utf8String, maxTextBytes},
      {"UTF-8 one byte over", fits + "a", types.utf8String, maxTextBytes},
      {"UTF-8 two-byte character that fits", twoShort + "\xc3\xa9", types.utf8String, maxTextBytes},
      {"UTF-8 two-byte character over", oneShort + "\xc3\xa9", types.utf8String, maxTextBytes - 1},
      {"UTF-8 replacement that fits", threeShort + "\xff", types.utf8String, maxTextBytes},
      {"UTF-8 replacement over", twoShort + "\xff", types.utf8String, maxTextBytes - 2},
      {"UTF-8 blank for a C1 control at the end", oneShort + "\xc2\x85", types.utf8String, maxTextBytes},
      {"Latin-1 that fits", fits, types.string, maxTextBytes},
      {"Latin-1 one byte over", fits + "a", types.string, maxTextBytes},
      {"Latin-1 accent that fits", twoShort + "\xe9", types.string, maxTextBytes},
      {"Latin-1 accent over", oneShort + "\xe9", types.string, maxTextBytes - 1},
      {"Latin-1 blank for a control at the end", oneShort + "\x85", types.string, maxTextBytes},
      {"other encoding that fits", fits, otherEncoding, maxTextBytes},
      {"other encoding replacement that fits", threeShort + "\xe9", otherEncoding, maxTextBytes},
      {"other encoding replacement over", twoShort + "\xe9", otherEncoding, maxTextBytes - 2},
  };
  for (const CapCase& c : cases) {
    const auto text = decodeText(bytes(c.raw, c.type), types);
    ASSERT_TRUE(text) << c.what;
    EXPECT_EQ(text->size(), c.expectedBytes) << c.what;
  }
}

TEST(X11Properties, WmClassIsInstanceThenClass) {
  // The length is given because a std::string made from the literal alone would stop at the first
  // NUL and hold just "xterm".
  EXPECT_EQ(decodeWmClass(bytes(std::string("xterm\0XTerm\0", 12), types.string)), (WmClass{"xterm", "XTerm"}));
  EXPECT_EQ(decodeWmClass(bytes("lonely", types.string)), (WmClass{"lonely", ""}));
  // An empty property is no class at all, which differs from a pair of empty names.
  EXPECT_EQ(decodeWmClass(bytes("", types.string)), std::nullopt);
  EXPECT_EQ(decodeWmClass(bytes(std::string("a\x85\0B\x9f\x7f\0", 7), types.string)), (WmClass{"a ", "B  "}))
      << "controls blanked in both";
}

TEST(X11Properties, FrameExtentsAreFourSaneEdges) {
  // The edges come as left, right, top, bottom. One missing or absurd edge discards all four
  // rather than leaving a partly filled frame.
  const auto good = words({1, 1, 20, 5});
  EXPECT_EQ(decodeFrameExtents({6, 32, good}), (FrameExtents{1, 1, 20, 5}));
  const auto three = words({1, 1, 20});
  EXPECT_EQ(decodeFrameExtents({6, 32, three}), std::nullopt);
  const auto huge = words({1, 1, 0x7FFFFFFF, 5});
  EXPECT_EQ(decodeFrameExtents({6, 32, huge}), std::nullopt) << "beyond any screen";
  EXPECT_EQ(decodeFrameExtents({6, 8, good}), std::nullopt) << "8-bit data is no list of edges";
}

TEST(X11Properties, ListsAreBoundedAndNeedThirtyTwoBits) {
  // Ten items more than the bound: the surplus is cut off and the rest kept, whereas a wrong
  // format gives an empty list.
  const std::vector<std::uint8_t> many(4 * (maxListItems + 10), 1);
  EXPECT_EQ(decodeList({4, 32, many}).size(), maxListItems);
  EXPECT_TRUE(decodeList({4, 16, many}).empty());
  // Seven bytes are one whole item and three bytes of a second.
  const std::vector<std::uint8_t> ragged(7, 1);
  EXPECT_EQ(decodeList({4, 32, ragged}).size(), 1u) << "a cut-off item is dropped";
}

TEST(X11Properties, WmHintsNameTheirGroupOnlyWhenFlagged) {
  constexpr std::uint32_t inputHint = 1u << 0, windowGroupHint = 1u << 6;
  // The first word holds the flags and the ninth the group window. The cut-short value sets the
  // flag but has eight words, so the decoder must check the length before reading the ninth. A
  // group of 0 is X's None.
  const auto grouped = words({inputHint | windowGroupHint, 1, 0, 0, 0, 0, 0, 0, 0x400001});
  const auto unflagged = words({inputHint, 1, 0, 0, 0, 0, 0, 0, 0x400001});
  const auto groupOfNone = words({windowGroupHint, 1, 0, 0, 0, 0, 0, 0, 0});
  const auto cutShort = words({windowGroupHint, 1, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(decodeWindowGroup({35, 32, grouped}), 0x400001u);
  EXPECT_EQ(decodeWindowGroup({35, 32, unflagged}), std::nullopt) << "a stale group word is no group";
  EXPECT_EQ(decodeWindowGroup({35, 32, groupOfNone}), std::nullopt);
  EXPECT_EQ(decodeWindowGroup({35, 32, cutShort}), std::nullopt) << "no group word";
  EXPECT_EQ(decodeWindowGroup({35, 8, grouped}), std::nullopt) << "8-bit data";
}

TEST(X11Properties, MotifHintsTellNoDecorations) {
  // The first word holds the flags, where 2 says that the third word, the decorations, is valid. A
  // zero there means "undecorated" only with that flag, which is why the all-zero hints count as
  // decorated.
  const auto none = words({2, 0, 0, 0, 0});
  const auto some = words({2, 0, 1, 0, 0});
  const auto unflagged = words({0, 0, 0, 0, 0});
  EXPECT_TRUE(motifHintsUndecorated({1, 32, none}));
  EXPECT_FALSE(motifHintsUndecorated({1, 32, some}));
  EXPECT_FALSE(motifHintsUndecorated({1, 32, unflagged}));
}

}  // namespace
}  // namespace dowsel::platform::x11
