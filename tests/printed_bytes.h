#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace dowsel {

// Bytes as gtest prints a string, on one line: the "As Text" line it adds for UTF-8 cannot be part of a test's name.
inline std::string printedBytes(std::string_view bytes) {
  const std::string printed = ::testing::PrintToString(std::string(bytes));
  return printed.substr(0, printed.find('\n'));
}

}  // namespace dowsel
