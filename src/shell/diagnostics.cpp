/*
 * Turns facts gathered beforehand into the diagnostics text; it reads nothing from the system
 * itself, so the same facts give the same report. The report is put together from top to bottom,
 * with systemLine() supplying the second line.
 */
#include "shell/diagnostics.h"

#include <algorithm>
#include <set>

namespace dowsel {
namespace {

constexpr std::size_t reportedEntries = 10;

// std::set orders by bytes, which for UTF-8 is the order of code points.
std::string joined(const std::set<std::string>& ids) {
  std::string text;
  for (const std::string& id : ids) {
    if (!text.empty()) text += ", ";
    text += id;
  }
  return text;
}

}  // namespace

std::string systemLine(const platform::OperatingSystem& system) {
  return system.name + " " + std::to_string(system.majorVersion) + "." + std::to_string(system.minorVersion) + "." +
         std::to_string(system.patchVersion) + " · " + (system.machine == "arm64" ? "Apple Silicon" : system.machine);
}

std::string diagnosticsReport(const DiagnosticsFacts& facts) {
  const Config& settings = facts.settings;
  std::string report = "Dowsel " + facts.version.value_or("?") + "         (build " + facts.build.value_or("?") + ")\n";
  report += systemLine(facts.system) + "\n";
  report += std::string("Accessibility: ") + (facts.trusted ? "granted" : "NOT GRANTED") + "\n";
  report += "\nSettings\n";
  report += std::string("  live: ") + (settings.live ? "true" : "false") + "\n";
  report += "  mode: " + std::string(rawValue(settings.mode)) + "\n";
  report += "  escape: " + std::string(rawValue(settings.escape)) + "\n";
  // When everything is armed, the star replaces the list, and any identifiers in settings.armed
  // are not shown. An empty set leaves nothing after the label.
  report += "  arm: " + (settings.armAll ? std::string("*") : joined(settings.armed)) + "\n";
  report += "  exclude: " + joined(settings.excluded) + "\n";
  report += "\nRecent activity";
  if (facts.recent.empty()) report += "\n  (none)";
  // The line feed goes before each entry, which keeps the report from ending in one. With 25
  // entries, indexes 0 to 9 are taken; with 3, all of them.
  for (std::size_t i = 0; i < std::min(facts.recent.size(), reportedEntries); ++i) {
    const Activity::Entry& entry = facts.recent[i];
    report += "\n  " + entry.app + " — " + entry.cause + " — " + entry.outcome;
  }
  return report;
}

}  // namespace dowsel
