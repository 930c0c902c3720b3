/*
 * Formats the activity entries, the settings text, the watchers and the call count as plain text.
 * Each function builds its string from its arguments alone and leaves the printing to the caller.
 */
#include "views.h"

namespace dowsel::replay {

std::string activityView(const std::vector<Activity::Entry>& entries, const platform::Clock& clock) {
  std::string text = "activity: " + std::to_string(entries.size()) + " entries\n";
  for (const Activity::Entry& e : entries) {
    text += "  " + clock.timeOfDay(e.at) + " | " + e.app + " | " + e.bundleID + " | " + e.cause + " | " +
            std::to_string(e.windowsLeft) + " | " + e.outcome + " | " + (e.quit ? "true" : "false") + "\n";
  }
  return text;
}

std::string settingsView(const std::optional<std::string>& fileText) {
  if (!fileText) return "(no settings file)\n";
  // Text that ends with a line feed is returned byte for byte. Otherwise one is added along with a
  // note: "a" becomes "a", then the note, and an empty file gives a blank line, then the note.
  if (fileText->ends_with('\n')) return *fileText;
  return *fileText + "\n(no line feed at end of file)\n";
}

std::string watchersView(const Engine::Watchers& watchers) {
  std::string text = "watchers: " + std::to_string(watchers.size()) + "\n";
  for (const auto& [pid, watcher] : watchers) {  // a map, so by pid
    text += "  " + std::to_string(pid) + " " + watcher->name() + " (" + watcher->bundleID() +
            ") windows=" + std::to_string(watcher->trackedWindowCount()) + "\n";
  }
  return text;
}

std::string axCallsView(std::uint64_t count) { return "ax-calls: " + std::to_string(count) + "\n"; }

}  // namespace dowsel::replay
