/*
 * Turns the app's state into the text blocks a replay prints, without changing that state. Each
 * function builds its whole block as one string, mostly a heading line followed by indented rows.
 * The menu is walked recursively, and the window view gathers the controller's tabs into one block
 * with the help of the small formatters. An absent file, window or clipboard text gets a line of
 * its own, so it can't be confused with an empty one.
 */
#include "script/views.h"

namespace dowsel::replay {

std::string activityView(const std::vector<Activity::Entry>& entries, const platform::Clock& clock) {
  std::string text = "activity: " + std::to_string(entries.size()) + " entries\n";
  for (const Activity::Entry& e : entries) {
    // The time is printed exactly as the clock gives it, whereas the window's Activity rows carry
    // only its first eight characters.
    text += "  " + clock.timeOfDay(e.at) + " | " + e.app + " | " + e.bundleID + " | " + e.cause + " | " +
            std::to_string(e.windowsLeft) + " | " + e.outcome + " | " + (e.quit ? "true" : "false") + "\n";
  }
  return text;
}

std::string settingsView(const std::optional<std::string>& fileText) {
  if (!fileText) return "(no settings file)\n";
  // Text that lacks a final line feed gets one, plus a note. An empty file therefore prints a
  // blank line and then the note, unlike a missing file.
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

std::string iconView(const StatusItemController::Icon& icon) {
  // The title stands in only when there is no image, and active then leaves no mark in the output.
  const std::string state = icon.image ? (icon.active ? "active" : "paused") : icon.title;
  return "icon: " + state + " — " + icon.toolTip + "\n";
}

namespace {

// Walks the rows depth first, adding two spaces per level: menuView starts at two, so a submenu's
// rows sit at four and theirs at six.
void appendRows(std::string& text, const std::vector<MenuRow>& rows, const std::string& indent) {
  for (const MenuRow& row : rows) {
    // A separator prints only its dashes; its title, marks and submenu are ignored.
    if (row.separator) {
      text += indent + "----\n";
      continue;
    }
    text += indent + row.title;
    if (row.checked) text += "  [on]";
    if (!row.enabled) text += "  [disabled]";
    if (!row.keyEquivalent.empty()) text += "  [⌘" + row.keyEquivalent + "]";
    if (!row.submenu.empty()) text += " ▸";
    text += "\n";
    // Needs no test for an empty submenu, because the loop then runs zero times; that also ends
    // the recursion.
    appendRows(text, row.submenu, indent + "  ");
  }
}

std::string onOff(bool on) { return on ? "on" : "off"; }

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string appRowView(const AppRow& row) {
  std::string text = "    " + row.name + " | " + row.bundleID + " | " + (row.running ? "running" : "not running") +
                     " | " + (row.ticked() ? "ticked" : "unticked");
  if (!row.boxEnabled()) text += ", disabled";
  if (!row.toolTip().empty()) text += ", " + quoted(row.toolTip());
  return text + "\n";
}

}  // namespace

std::string menuView(const std::vector<MenuRow>& rows) {
  std::string text = "menu:\n";
  appendRows(text, rows, "  ");
  return text;
}

std::string windowView(const MainWindowController* controller) {
  if (!controller) return "window: closed\n";
  const MainWindowController& window = *controller;
  const MainWindowController::General& general = window.general();
  std::string text = "window: open on " + window.selectedTab() + "\n";
  // The lookups use at(), so an index beyond the labels throws std::out_of_range instead of
  // reading past the end. A negative index becomes a huge one in the cast and throws as well.
  text += "  general: live " + onOff(general.liveSwitch) + " " + quoted(general.statusLabel) + "; mode " +
          quoted(MainWindowController::modeLabels().at(static_cast<std::size_t>(general.modeSegment))) + "; escape " +
          quoted(MainWindowController::escapeItems().at(static_cast<std::size_t>(general.escapeItem))) + "; login " +
          onOff(general.loginItemTicked) + " " + quoted(general.loginItemTitle) + "\n";
  text += "  apps: " + std::to_string(window.appRows().size()) + " rows\n";
  for (const AppRow& row : window.appRows()) text += appRowView(row);
  text += "  activity: " + std::to_string(window.activityRows().size()) + " rows\n";
  for (const auto& row : window.activityRows()) {
    text += "    " + row.time + " | " + row.app + " | " + row.cause + " | " + row.outcome + " | " +
            (row.primary ? "primary" : "secondary") + "\n";
  }
  text += "  help: ";
  for (std::size_t i = 0; i < window.checks().size(); ++i) {
    const auto& check = window.checks()[i];
    // The separator goes before each check but the first, so none trails at the end.
    text += (i == 0 ? "" : "; ") + std::string(check.holds ? "✓ " : "✗ ") + check.title;
  }
  // Starts with the line feed that ends the help line, which the loop above leaves open even when
  // there are no checks.
  text += "\n  about: " + window.about().versionLine + "; " + window.about().systemLine + "; Check for Updates… " +
          (window.checkForUpdatesEnabled() ? "enabled" : "disabled") + "\n";
  return text;
}

std::string requestsView(const std::vector<platform::URLRequest>& requests) {
  std::string text = "requests: " + std::to_string(requests.size()) + "\n";
  for (const platform::URLRequest& request : requests) {
    std::string headers;
    for (const auto& [name, value] : request.headers) {
      // Headers already gathered mean a separator is due; a request without headers prints "[]".
      if (!headers.empty()) headers += "; ";
      headers += name + ": " + value;
    }
    text += "  " + request.method + " " + request.url.text + "  [" + headers + "]\n";
  }
  return text;
}

std::string clipboardView(const std::optional<std::string>& text) {
  // No text at all differs from empty text, which goes through the loop once and prints a single
  // "|".
  if (!text) return "clipboard: empty\n";
  std::string view = "clipboard:\n";
  std::size_t start = 0;
  while (true) {
    const auto end = text->find('\n', start);
    const std::string line = text->substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The bar makes blank lines visible: "a\n\nb" prints "| a", "|" and "| b", while "a\n" prints
    // "| a" and "|".
    view += line.empty() ? "|\n" : "| " + line + "\n";
    if (end == std::string::npos) break;
    // After a final line feed start equals the text's length, which find and substr both accept,
    // so the last pass yields an empty line.
    start = end + 1;
  }
  return view;
}

}  // namespace dowsel::replay
