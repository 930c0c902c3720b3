/*
 * Applies the quit rules to one batch of closes and words the result, without logging or quitting
 * anything itself. decide() first tries the rules that keep an application running whatever the
 * mode, each returning at once through keep(). Only then does it work out the verdict of both
 * modes, pick the configured one and check whether the settings allow a quit. The order matters,
 * because the first rule that matches supplies the outcome text.
 */
#include "engine/decision.h"

#include <algorithm>
#include <cstdio>

namespace dowsel {
namespace {

using platform::ModifierFlags;

// The modifier bit that escapes a quit, or 0 when none does.
ModifierFlags escapeKey(Config::Escape escape) {
  switch (escape) {
    case Config::Escape::shift:
      return platform::modifier::shift;
    case Config::Escape::option:
      return platform::modifier::option;
    case Config::Escape::none:
      break;
  }
  return 0;
}

bool hasDisabledMiss(const std::vector<CloseButtonMiss>& misses) {
  return std::any_of(misses.begin(), misses.end(),
                     [](const CloseButtonMiss& m) { return m.kind() == CloseButtonMiss::Kind::disabled; });
}

std::string tooEarlyLine(platform::Duration sinceAttached, const std::string& name) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", sinceAttached.inSeconds());
  return "→ no action (only " + std::string(seconds) + "s since Dowsel attached to " + name +
         " — too early to tell a close from a launch-time window swap)";
}

const char* verdict(bool wouldQuit) { return wouldQuit ? "WOULD QUIT" : "no action"; }

// For the rules that end the decision before the mode verdicts are worked out: quit is false in
// whatever this returns.
Decision keep(std::vector<std::string> details, std::string outcome) {
  return Decision{std::move(details), std::move(outcome), false};
}

}  // namespace

// Tests the strongest evidence first: a batch with one red-dot close and one miss reads "red dot".
// Of several misses only the first is described.
std::string causeText(const PendingReport& report) {
  if (report.wasRedDot && report.afterDialog) return "red dot — after a dialog";
  if (report.wasRedDot) return "red dot";
  if (report.sawCloseButton) return "not the red dot (cmd-W / menu / programmatic)";
  if (!report.misses.empty()) return "undetermined — " + report.misses.front().description();
  return "undetermined — no cached close button";
}

Decision decide(const DecisionFacts& facts, const std::function<Config()>& loadSettings) {
  const PendingReport& report = facts.report;

  if (neverQuitBundleIDs().contains(facts.bundleID)) return keep({"→ EXCLUDED (never-quit list)"}, "always protected");

  const Config config = loadSettings();

  // The modifiers come from a click record, so they are 0 for a batch that consumed none, and the
  // escape key cannot match there. An escape setting of none gives key 0 and skips the rule.
  if (const ModifierFlags key = escapeKey(config.escape); key != 0 && (report.modifiers & key) != 0) {
    const std::string escape(rawValue(config.escape));
    return keep({"→ no action (" + escape + " held — close without quitting)"}, escape + " held — kept running");
  }
  // Applies only when no close in the batch shows a red-dot click or a cached close button; either
  // one outweighs the disabled miss.
  if (hasDisabledMiss(report.misses) && !report.wasRedDot && !report.sawCloseButton) {
    return keep({"→ no action (close button was disabled — the app closed this window, not the user)"},
                "close button disabled — kept running");
  }
  // A red-dot click is proof enough of a user's close and skips the wait. Otherwise 4.9 s since
  // attaching keeps the application running and exactly 5.0 s goes on to the modes.
  if (!report.wasRedDot && facts.sinceAttached < platform::Duration::seconds(5.0)) {
    return keep({tooEarlyLine(facts.sinceAttached, facts.name)}, "too soon after attaching — kept running");
  }

  // An unreadable window list is no proof that the last window has gone.
  const bool lastWindowSays = facts.windowsLeft == 0;
  const bool redDotSays = report.wasRedDot;
  Decision decision;
  // Both verdicts are listed whichever mode is set. A red-dot close with two windows left gives
  // "no action" for last-window and "WOULD QUIT" for red-dot.
  decision.details = {std::string("→ mode last-window: ") + verdict(lastWindowSays),
                      std::string("→ mode red-dot:     ") + verdict(redDotSays)};

  const bool wouldQuit = config.mode == Config::Mode::lastWindow ? lastWindowSays : redDotSays;
  // From here each branch removes one more obstacle: no verdict to quit, live off, excluded, not
  // armed. Only the last branch sets quit.
  if (!wouldQuit) {
    decision.outcome = "no action";
  } else if (!config.live) {
    decision.details.push_back("→ dry run (live = false)");
    decision.outcome = "paused — would have quit";
  } else if (config.excluded.contains(facts.bundleID)) {
    decision.details.push_back("→ excluded by config");
    decision.outcome = "excluded — kept running";
  } else if (!config.mayQuit(facts.bundleID)) {
    decision.details.push_back("→ dry run (" + facts.bundleID + " is not armed)");
    decision.outcome = "not armed";
  } else {
    decision.outcome = "quitting";
    decision.quit = true;
  }
  return decision;
}

}  // namespace dowsel
