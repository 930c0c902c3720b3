#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/accessibility.h"
#include "platform/events.h"
#include "platform/process.h"
#include "platform/time.h"

// The script's number forms. Each answers none for anything that is not exactly its form.
namespace dowsel::replay {

// Seconds: digits with an optional fraction ("2", "0.35"), rounded to the nearest microsecond.
std::optional<platform::Duration> parseSeconds(std::string_view text);
// The shortest decimal form of whole microseconds as seconds: "7.5", "12", "0.000001".
std::string formatSeconds(platform::Duration d);

// Decimal, optional sign, 32-bit ("0", "-3", "501").
std::optional<platform::ProcessId> parseProcessId(std::string_view text);
std::optional<platform::AXError> parseCode(std::string_view text);
// Decimal, optional sign and fraction ("-12.5"): coordinates, sizes, attribute values.
std::optional<double> parseNumber(std::string_view text);
// "0x" and hexadecimal digits, 64-bit.
std::optional<platform::ModifierFlags> parseHexFlags(std::string_view text);
// A decimal count of 1 or more.
std::optional<int> parseCount(std::string_view text);

}  // namespace dowsel::replay
