#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dowsel {

// Text from outside the program (the update server's, a transfer error's) as an alert shows it: data, on one
// line. Tabs and line or paragraph breaks become spaces; other control characters (C0, DEL, C1) and the
// invisible marks that reorder text (U+061C, U+200E, U+200F, U+202A–U+202E, U+2066–U+2069) are dropped; a
// byte that is not UTF-8 becomes U+FFFD. What is left longer than `maximumCharacters` (at least 1) code points
// is cut to one less, followed by "…".
std::string shownText(std::string_view text, std::size_t maximumCharacters);

// What stands for the part of a text or list left out.
inline constexpr std::string_view leftOut = "…";

}  // namespace dowsel
