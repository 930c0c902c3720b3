/*
 * Pins down which texts parse accepts and what the values it returns hold. One parameterized test
 * takes whole documents and looks only at whether a value came back, with valid and broken texts
 * spread over four instantiations. Two more suites parse a lone string or number and compare the
 * decoded result with the expected one. The last two tests walk a mixed tree in document order and
 * look up names with find. Values are read out of the variant in data, so the tests that do so
 * first assert that parsing gave a value.
 */
#include "platform/json.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

#include "printed_bytes.h"

namespace dowsel::platform::json {
namespace {

// The innermost array is empty, so the text has exactly depth levels: nestedArrays(2) is "[[]]".
std::string nestedArrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The innermost name needs a value, and null supplies one without adding a level: nestedObjects(2)
// is {"a":{"a":null}}.
std::string nestedObjects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += R"({"a":)";
  return text + "null" + std::string(depth, '}');
}

// --- Which documents are JSON --------------------------------------------------------------------------------

struct DocumentCase {
  // A std::string rather than a C string, because some cases hold NUL bytes and need an explicit
  // length.
  std::string text;
  bool valid;

  // A failure message shows at most the first 80 bytes of the document, since the deepest case
  // alone is 200,000 bytes long.
  friend void PrintTo(const DocumentCase& c, std::ostream* os) {
    *os << printedBytes(c.text.size() > 80 ? c.text.substr(0, 80) + "..." : c.text);
  }
};

class Document : public ::testing::TestWithParam<DocumentCase> {};

// A refused text has to come back as an empty result; an exception out of parse would fail the
// test too.
TEST_P(Document, IsReadOnlyWhenItIsStrictJson) { EXPECT_EQ(parse(GetParam().text).has_value(), GetParam().valid); }

// The outer edges of what is accepted: one byte order mark at the very start, the four whitespace
// characters on both sides, a bare scalar as the document, an empty name, and a raw 0x7F, as only
// characters below 0x20 must be escaped. Nesting of exactly maximumDepth still passes; the next
// suite has one level more.
INSTANTIATE_TEST_SUITE_P(
    Valid, Document,
    ::testing::Values(DocumentCase{"{}", true}, DocumentCase{"[]", true}, DocumentCase{"0", true},
                      DocumentCase{"-0.0e0", true}, DocumentCase{"1E+2", true}, DocumentCase{"1e-2", true},
                      DocumentCase{R"("")", true}, DocumentCase{"true", true}, DocumentCase{"false", true},
                      DocumentCase{"null", true}, DocumentCase{" \t\n\r[ 1 , \"a\" ]\r\n", true},
                      DocumentCase{"\xEF\xBB\xBF{}", true}, DocumentCase{R"({"a":[{"b":null},{}],"":{}})", true},
                      DocumentCase{"\"\x7f é ✓ 😀\"", true}, DocumentCase{nestedArrays(maximumDepth), true},
                      DocumentCase{nestedObjects(maximumDepth), true}));

// The explicit lengths keep a NUL and whatever follows it in the text; a parser that stopped at
// the NUL would see a valid "{}" and accept it. Vertical tab, form feed and the no-break space are
// not JSON whitespace. That last literal is split because a hex escape swallows every hex digit
// after it, so the 1 would become part of it. The 100,000 levels have to be refused without
// running out of stack.
INSTANTIATE_TEST_SUITE_P(
    Structure, Document,
    ::testing::Values(DocumentCase{"", false}, DocumentCase{" ", false}, DocumentCase{"\xEF\xBB\xBF", false},
                      DocumentCase{"\xEF\xBB\xBF\xEF\xBB\xBF{}", false}, DocumentCase{" \xEF\xBB\xBF{}", false},
                      DocumentCase{"{} {}", false}, DocumentCase{"{}x", false},
                      DocumentCase{std::string("{}\0", 3), false}, DocumentCase{std::string("{}\0{}", 5), false},
                      DocumentCase{std::string("[1]\0]", 5), false}, DocumentCase{"[1,]", false},
                      DocumentCase{"[,1]", false}, DocumentCase{"[1 2]", false}, DocumentCase{"[", false},
                      DocumentCase{"]", false}, DocumentCase{R"({"a":1,})", false}, DocumentCase{R"({"a"})", false},
                      DocumentCase{R"({"a" 1})", false}, DocumentCase{"{a:1}", false}, DocumentCase{"{'a':1}", false},
                      DocumentCase{"{1:1}", false}, DocumentCase{R"({"a":1)", false}, DocumentCase{"\v1", false},
                      DocumentCase{"\f1", false},
                      DocumentCase{"\xC2\xA0"
                                   "1",
                                   false},
                      DocumentCase{nestedArrays(maximumDepth + 1), false},
                      DocumentCase{nestedObjects(maximumDepth + 1), false}, DocumentCase{nestedArrays(100000), false}));

// Many of these would pass a general number conversion such as strtod, which takes "+1", ".5",
// "1.", "0x1" and "NaN"; JSON's grammar does not. In "01" the number is complete after the 0,
// which leaves a stray 1, and "truex" likewise has a letter left over.
INSTANTIATE_TEST_SUITE_P(Scalars, Document,
                         ::testing::Values(DocumentCase{"01", false}, DocumentCase{"-01", false},
                                           DocumentCase{"-", false}, DocumentCase{"+1", false},
                                           DocumentCase{".5", false}, DocumentCase{"1.", false},
                                           DocumentCase{"1.e1", false}, DocumentCase{"1e", false},
                                           DocumentCase{"1e+", false}, DocumentCase{"0x1", false},
                                           DocumentCase{"NaN", false}, DocumentCase{"-Infinity", false},
                                           DocumentCase{"tru", false}, DocumentCase{"truex", false},
                                           DocumentCase{"True", false}, DocumentCase{"nul", false}));

INSTANTIATE_TEST_SUITE_P(
    Strings, Document,
    ::testing::Values(
        DocumentCase{R"("abc)", false}, DocumentCase{R"("\")", false}, DocumentCase{"\"\t\"", false},
        DocumentCase{"\"\n\"", false}, DocumentCase{"\"\x1F\"", false}, DocumentCase{std::string("\"\0\"", 3), false},
        DocumentCase{R"("\x")", false}, DocumentCase{R"("\U0041")", false}, DocumentCase{R"("\u12")", false},
        DocumentCase{R"("\u12g4")", false}, DocumentCase{R"("\u+123")", false}, DocumentCase{R"("\u-123")", false},
        // A surrogate escaped alone, or followed by anything but the other half.
        DocumentCase{R"("\ud83d")", false}, DocumentCase{R"("\ude00")", false},
        DocumentCase{R"("\ude00\ud83d")", false}, DocumentCase{R"("\ud83d\u0041")", false},
        DocumentCase{R"("\ud83d\ud83d")", false}, DocumentCase{R"("\ud83dx")", false},
        DocumentCase{R"("\ud83d\n")", false},
        // Bytes that are not UTF-8: stray, overlong, a surrogate, beyond U+10FFFF, cut short.
        DocumentCase{"\"\xFF\"", false}, DocumentCase{"\"\x80\"", false}, DocumentCase{"\"\xC0\x80\"", false},
        DocumentCase{"\"\xE0\x80\xAF\"", false}, DocumentCase{"\"\xED\xA0\x80\"", false},
        DocumentCase{"\"\xF4\x90\x80\x80\"", false}, DocumentCase{"\"\xE2\x80\"", false},
        DocumentCase{"\"\xE2\x80", false}, DocumentCase{"\xC3\xA9", false}));

// --- What the values hold ------------------------------------------------------------------------------------

struct StringCase {
  std::string json;
  // The expected UTF-8 bytes; one case decodes to a single NUL, which a C string could not show.
  std::string decoded;

  friend void PrintTo(const StringCase& c, std::ostream* os) { *os << printedBytes(c.json); }
};

class DecodedString : public ::testing::TestWithParam<StringCase> {};

TEST_P(DecodedString, HoldsTheCharactersTheEscapesName) {
  const auto value = parse(GetParam().json);
  ASSERT_TRUE(value.has_value());
  // get_if gives null when the value is of another type, so the assertion below must come before
  // the dereference.
  const auto* text = std::get_if<std::string>(&value->data);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(*text, GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(
    Escapes, DecodedString,
    ::testing::Values(StringCase{R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
                      StringCase{R"("\u0041\u00e9\u2019")", "Aé’"}, StringCase{R"("\u0000")", std::string(1, '\0')},
                      StringCase{R"("\u007f\u0080\u07FF\u0800\uFFFF")", "\x7f\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
                      StringCase{R"("\uD83D\uDE00")", "😀"}, StringCase{R"("\ud800\udc00")", "\xF0\x90\x80\x80"},
                      StringCase{R"("\udbff\udfff")", "\xF4\x8F\xBF\xBF"}, StringCase{"\"é 😀\"", "é 😀"},
                      StringCase{R"("a\u2019b\ud83d\ude00c")", "a’b😀c"}));

struct NumberCase {
  std::string token;
  // Goes by how the token is written, not by its value: "1e3" is a whole number but counts as
  // false.
  bool integer;
  // Empty when the token is no integer or does not fit in 64 signed bits.
  std::optional<std::int64_t> int64;

  friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.token; }
};

class DecodedNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(DecodedNumber, KnowsAnIntegerTokenAndItsValueWithin64Bits) {
  const auto value = parse(GetParam().token);
  ASSERT_TRUE(value.has_value());
  const auto* number = std::get_if<Number>(&value->data);
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->integer, GetParam().integer);
  EXPECT_EQ(number->int64, GetParam().int64);
}

// Both ends of the 64-bit range are tried with their neighbours: 9223372036854775807 has a value,
// while one more is still an integer token but has none, rather than a wrapped or clamped one.
INSTANTIATE_TEST_SUITE_P(
    Tokens, DecodedNumber,
    ::testing::Values(NumberCase{"0", true, 0}, NumberCase{"-0", true, 0}, NumberCase{"42", true, 42},
                      NumberCase{"-1", true, -1}, NumberCase{"9223372036854775807", true, INT64_MAX},
                      NumberCase{"-9223372036854775808", true, INT64_MIN},
                      NumberCase{"9223372036854775808", true, std::nullopt},
                      NumberCase{"-9223372036854775809", true, std::nullopt},
                      NumberCase{"100000000000000000000", true, std::nullopt}, NumberCase{"1.0", false, std::nullopt},
                      NumberCase{"1e3", false, std::nullopt}, NumberCase{"1E3", false, std::nullopt},
                      NumberCase{"-2.5e-3", false, std::nullopt}));

// std::get throws on the wrong alternative, so a value of an unexpected type fails the test; the
// size assertions guard the indexing after them.
TEST(JsonValue, HoldsArraysAndObjectsInTheDocumentsOrder) {
  const auto value = parse(R"([1, "a", [true, null], {"k": false}])");
  ASSERT_TRUE(value.has_value());
  const auto& array = std::get<Array>(value->data);
  ASSERT_EQ(array.size(), 4u);
  EXPECT_EQ(std::get<Number>(array[0].data).int64, 1);
  EXPECT_EQ(std::get<std::string>(array[1].data), "a");
  const auto& inner = std::get<Array>(array[2].data);
  ASSERT_EQ(inner.size(), 2u);
  EXPECT_TRUE(std::get<bool>(inner[0].data));
  EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(inner[1].data));
  const auto& object = std::get<Object>(array[3].data);
  ASSERT_EQ(object.size(), 1u);
  EXPECT_EQ(object[0].name, "k");
  EXPECT_FALSE(std::get<bool>(object[0].value.data));
}

TEST(JsonValue, TheLastOfRepeatedNamesIsTheOneFound) {
  const auto value = parse(R"({"a": 1, "b": 2, "a": 3, "\u0061": 4, "A": 5})");
  ASSERT_TRUE(value.has_value());
  const auto& object = std::get<Object>(value->data);
  const Value* a = find(object, "a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::get<Number>(a->data).int64, 4);
  // An absent name gives a null pointer, so a caller has to check before reading the value.
  EXPECT_EQ(find(object, "c"), nullptr);
}

}  // namespace
}  // namespace dowsel::platform::json
