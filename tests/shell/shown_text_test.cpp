/*
 * Runs shownText over a table of texts, each with a length limit and the exact result expected. A
 * row is a ShownCase, the single parameterised test compares the result for it, and the row's name
 * becomes part of the test's name. The rows cover what is kept, what becomes a space, what is
 * dropped or replaced, and how the limit counts what is left.
 */
#include "shell/shown_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

namespace dowsel {
namespace {

struct ShownCase {
  // Must be unique in the table and made of letters, digits and underscores, because GoogleTest
  // builds the test's name from it.
  const char* name;
  std::string text;
  // Counts characters of the result, the closing "…" included: "abcdef" with 5 gives "abcd…",
  // while "abcde" with 5 stays whole.
  std::size_t maximum;
  std::string shown;

  friend void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }
};

class ShownText : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownText, IsOneLineOfDataWithinItsLength) {
  EXPECT_EQ(shownText(GetParam().text, GetParam().maximum), GetParam().shown);
}

// Each break becomes its own space, so "\r\n" leaves two. The row with a NUL passes its length, 17
// bytes, since a plain literal would end at the NUL; its literal is split after \x7f because the
// "d" would be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, ShownText,
    ::testing::Values(ShownCase{"plainTextIsKept", "Fewer surprises — and “faster” • 1.5", 80,
                                "Fewer surprises — and “faster” • 1.5"},
                      ShownCase{"markupIsOnlyText", R"(<a href="file:///usr/bin/xterm">9.9</a>)", 80,
                                R"(<a href="file:///usr/bin/xterm">9.9</a>)"},
                      ShownCase{"breaksAndTabsBecomeSpaces", "one\ntwo\r\nthree\tfour\vfive\fsix", 80,
                                "one two  three four five six"},
                      ShownCase{"unicodeBreaksBecomeSpaces", "one\u2028two\u2029three\u0085four", 80,
                                "one two three four"},
                      ShownCase{"otherControlsAreDropped",
                                std::string("a\0b\x1b[31mc\x7f"
                                            "d\u0080e\u009bf",
                                            17),
                                80, "ab[31mcdef"},
                      // U+202E made "photo\u202Egnp.exe" read as "photoexe.png".
                      ShownCase{"reorderingMarksAreDropped", "photo\u202Egnp.exe", 80, "photognp.exe"},
                      ShownCase{"everyReorderingMarkIsDropped",
                                "a\u061C\u200E\u200F\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069b", 80, "ab"},
                      ShownCase{"joinersAndOtherMarksStay", "👩\u200D💻 \u00E9", 80, "👩\u200D💻 \u00E9"},
                      ShownCase{"bytesThatAreNotUtf8AreReplaced",
                                "a\xff"
                                "b\xe2\x80"
                                "c",
                                80, "a\uFFFDb\uFFFD\uFFFDc"},
                      ShownCase{"exactlyTheMaximumIsKept", "abcde", 5, "abcde"},
                      ShownCase{"oneMoreIsCut", "abcdef", 5, "abcd…"},
                      ShownCase{"charactersNotBytesAreCounted", "ééééééé", 5, "éééé…"},
                      ShownCase{"droppedCharactersDoNotCount", "ab\u202E\u202E\u202Ecd", 4, "abcd"},
                      ShownCase{"aMaximumOfOneLeavesTheMark", "abc", 1, "…"},
                      ShownCase{"thousandsOfLinesAreOneShortLine", std::string(30'000, '\n') + "end", 4, "   …"},
                      ShownCase{"emptyStaysEmpty", "", 5, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dowsel
