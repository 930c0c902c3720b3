/*
 * Checks parseURL against a table of texts: an accepted text must come back unchanged together
 * with its scheme in lower case, and a refused one must give no value. A row without a scheme
 * stands for a refusal, so one test body serves both kinds. A separate test parses shortened views
 * of a longer string, to show that the view's length is respected.
 */
#include "platform/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "printed_bytes.h"

namespace dowsel::platform {
namespace {

struct URLCase {
  // A std::string and not a C string, as one row holds a NUL byte that would otherwise end the
  // text early.
  std::string text;
  std::optional<std::string> scheme;  // none when the text is refused

  // Some rows hold control characters or non-ASCII bytes, so they are printed through printedBytes
  // and not raw.
  friend void PrintTo(const URLCase& c, std::ostream* os) { *os << printedBytes(c.text); }
};

class ParseURL : public ::testing::TestWithParam<URLCase> {};

TEST_P(ParseURL, KeepsTheTextAndLowerCasesTheScheme) {
  const auto url = parseURL(GetParam().text);
  // Stops the test on a mismatch, so the scheme can be dereferenced below whenever there is a URL.
  ASSERT_EQ(url.has_value(), GetParam().scheme.has_value());
  if (url) {
    EXPECT_EQ(*url, (URL{GetParam().text, *GetParam().scheme}));
  }
}

const std::nullopt_t refused = std::nullopt;

// The row with the NUL gives its length by hand: 19 characters and the NUL make 20. Without the
// length the string would end before the NUL and be a valid URL.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseURL,
    ::testing::Values(URLCase{"https://dowsel.app/help", "https"},
                      URLCase{"mailto:support@dowsel.app?subject=Dowsel%20help", "mailto"},
                      URLCase{"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility",
                              "x-apple.systempreferences"},
                      URLCase{"http://localhost:8080/api/latest", "http"}, URLCase{"HTTPS://Dowsel.app/", "https"},
                      URLCase{"a1+-.:", "a1+-."}, URLCase{"http://[::1]:8080/a?b=c&d=e;f#g", "http"},
                      URLCase{"x:-._~:/?#[]@!$&'()*+,;=", "x"}, URLCase{"x:%41%7e%7E%00", "x"},
                      // No scheme, or one that does not start with a letter or holds another character.
                      URLCase{"", refused}, URLCase{"no scheme", refused}, URLCase{"noscheme", refused},
                      URLCase{"://x", refused}, URLCase{":", refused}, URLCase{"1http://x", refused},
                      URLCase{"+http://x", refused}, URLCase{"ht_tp://x", refused}, URLCase{"ht tp://x", refused},
                      URLCase{"/path:x", refused},
                      // A character a URI may not hold, or a "%" without two hex digits.
                      URLCase{"https://dowsel.app/a b", refused}, URLCase{"https://dowsel.app/%zz", refused},
                      URLCase{"https://dowsel.app/%", refused}, URLCase{"https://dowsel.app/%4", refused},
                      URLCase{"https://dowsel.app/%4g", refused}, URLCase{"https://é.example", refused},
                      URLCase{"https://dowsel.app/\t", refused}, URLCase{"https://dowsel.app/\n", refused},
                      URLCase{"https://dowsel.app/\x7f", refused},
                      URLCase{std::string("https://dowsel.app/\0", 20), refused},
                      URLCase{"https://dowsel.app/<", refused}, URLCase{"https://dowsel.app/>", refused},
                      URLCase{"https://dowsel.app/\"", refused}, URLCase{"https://dowsel.app/{", refused},
                      URLCase{"https://dowsel.app/}", refused}, URLCase{"https://dowsel.app/|", refused},
                      URLCase{"https://dowsel.app/\\", refused}, URLCase{"https://dowsel.app/^", refused},
                      URLCase{"https://dowsel.app/`", refused}));

// The text is the view alone: a "%" whose hex digits follow outside it is cut short.
TEST(ParseURL, ReadsNothingPastTheEndOfTheView) {
  // The views end in "%" and "%4", but the missing digits still follow in memory, so a parser that
  // read on would accept both.
  const std::string_view text = "x:a%41";
  EXPECT_EQ(parseURL(text.substr(0, 4)), std::nullopt);
  EXPECT_EQ(parseURL(text.substr(0, 5)), std::nullopt);
}

}  // namespace
}  // namespace dowsel::platform
