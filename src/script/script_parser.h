#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "script/script.h"

namespace dowsel::replay {

struct ParseResult {
  Script script;                    // complete only when errors is empty
  std::vector<ScriptError> errors;  // every bad line, in file order
};

// Parses a whole script; file is the name its messages give.
ParseResult parseScript(std::string_view text, const std::string& file);

}  // namespace dowsel::replay
