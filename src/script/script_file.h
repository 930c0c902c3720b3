#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dowsel::replay {

// A session script is small: anything larger was named by mistake.
inline constexpr std::uintmax_t maxScriptBytes = 1024 * 1024;

// The bytes of a script file: only of a regular file of at most maxScriptBytes, so that a device, a pipe or a
// folder named by mistake is refused instead of read without end. None, and why in `problem`, otherwise.
std::optional<std::string> readScriptFile(const std::string& file, std::string& problem);

}  // namespace dowsel::replay
