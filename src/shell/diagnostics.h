#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/activity.h"
#include "core/config.h"
#include "platform/process.h"

namespace dowsel {

// What a diagnostics report is made of, all read when the user asks for it.
struct DiagnosticsFacts {
  std::optional<std::string> version;  // the bundle information's texts
  std::optional<std::string> build;
  platform::OperatingSystem system;
  bool trusted = false;
  Config settings;
  std::vector<Activity::Entry> recent;  // newest first; the report takes the first ten
};

// The plain-text report "Copy Diagnostics" puts on the clipboard: no line feed after its last line, the
// ten newest decisions at most.
std::string diagnosticsReport(const DiagnosticsFacts& facts);

// "macOS 14.5.0 · Apple Silicon": the system's name and version, and the machine ("arm64" is Apple Silicon).
std::string systemLine(const platform::OperatingSystem& system);

}  // namespace dowsel
