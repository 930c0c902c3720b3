/*
 * Checks the rules that turn a batch of closes into a verdict, and the text that names its cause,
 * with plain values and no desktop. Each row starts from a baseline that would quit, changes a few
 * fields through settings() and facts(), and states the expected report lines, outcome and number
 * of settings reads. Many rows make two rules apply at once, which pins their order: never-quit
 * list, escape key, disabled close button, too early, mode, master switch, exclusions, arming. The
 * first rule that holds the app back gives the outcome.
 */
#include "engine/decision.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace dowsel {
namespace {

using platform::Duration;
namespace modifier = platform::modifier;

// One row of the rule table. The defaults suit the common case: the app is kept and the settings
// are read once. Rows that quit, or that never get as far as the settings, spell out the last
// fields.
struct Case {
  std::string label;
  Config config;
  DecisionFacts facts;
  std::vector<std::string> details;
  std::string outcome;
  bool quit = false;
  int settingsReads = 1;
};

// Test names and failure messages show the case, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

// Arms every app, so the arming rule stays out of the way unless a row turns armAll off. The
// parameter is a plain function pointer, so a lambda passed here can't capture anything.
Config settings(void (*change)(Config&) = nullptr) {
  Config config;
  config.armAll = true;
  if (change != nullptr) change(config);
  return config;
}

// A last-window close of an app attached long ago, without a red-dot click.
DecisionFacts facts(void (*change)(DecisionFacts&) = nullptr) {
  DecisionFacts f;
  f.name = "Notes";
  f.bundleID = "com.example.Notes";
  f.windowsLeft = 0;
  // Well past the five-second limit, so the too-early rule stays quiet unless a row shortens it.
  f.sinceAttached = Duration::seconds(60);
  // Keeps the disabled-button rule quiet, since that rule applies to batches in which no close
  // button was seen.
  f.report.sawCloseButton = true;
  if (change != nullptr) change(f);
  return f;
}

// A decision that gets as far as the mode reports both verdicts, whichever mode is set; the
// configured one then decides. The extra spaces after "red-dot:" line the verdicts up.
const std::string lastQuits = "→ mode last-window: WOULD QUIT";
const std::string lastKeeps = "→ mode last-window: no action";
const std::string redQuits = "→ mode red-dot:     WOULD QUIT";
const std::string redKeeps = "→ mode red-dot:     no action";

std::vector<Case> cases() {
  return {
      {"never-quit list comes before the escape key and the settings",
       settings([](Config& c) { c.escape = Config::Escape::shift; }),
       facts([](DecisionFacts& f) {
         // Shift is both the escape key and held down here, so the escape rule would apply too.
         // The protected list must answer first, and the 0 that ends the row says the settings are
         // not even read.
         f.bundleID = "com.apple.finder";
         f.report.wasRedDot = true;
         f.report.modifiers = modifier::shift;
       }),
       {"→ EXCLUDED (never-quit list)"},
       "always protected",
       false,
       0},
      {"shift escapes when shift is the escape key",
       settings(),
       facts([](DecisionFacts& f) {
         f.report.wasRedDot = true;
         // Caps lock is added to show that the escape key is looked for among the modifiers and
         // needn't be the only one set.
         f.report.modifiers = modifier::shift | modifier::capsLock;
       }),
       {"→ no action (shift held — close without quitting)"},
       "shift held — kept running"},
      {"option escapes when option is the escape key",
       settings([](Config& c) { c.escape = Config::Escape::option; }),
       facts([](DecisionFacts& f) { f.report.modifiers = modifier::option; }),
       {"→ no action (option held — close without quitting)"},
       "option held — kept running"},
      {"shift does not escape when option is the escape key",
       settings([](Config& c) { c.escape = Config::Escape::option; }),
       facts([](DecisionFacts& f) { f.report.modifiers = modifier::shift; }),
       {lastQuits, redKeeps},
       "quitting",
       true},
      {"no key escapes with escape none",
       settings([](Config& c) { c.escape = Config::Escape::none; }),
       facts([](DecisionFacts& f) {
         f.report.wasRedDot = true;
         // Both possible escape keys are held, so the row would fail if either still worked under
         // escape none.
         f.report.modifiers = modifier::shift | modifier::option;
       }),
       {lastQuits, redQuits},
       "quitting",
       true},
      {"escape comes before the disabled close button",
       settings(),
       facts([](DecisionFacts& f) {
         f.report.sawCloseButton = false;
         // Alone, this miss would hold the app back as a disabled button. The escape key must be
         // named as the reason instead.
         f.report.misses = {CloseButtonMiss::disabled()};
         f.report.modifiers = modifier::shift;
       }),
       {"→ no action (shift held — close without quitting)"},
       "shift held — kept running"},
      {"a disabled close button the user could not have clicked",
       settings(),
       facts([](DecisionFacts& f) {
         f.report.sawCloseButton = false;
         // The disabled miss comes second on purpose: one anywhere in the list is enough, whatever
         // the first miss was.
         f.report.misses = {CloseButtonMiss::noFrame(), CloseButtonMiss::disabled()};
       }),
       {"→ no action (close button was disabled — the app closed this window, not the user)"},
       "close button disabled — kept running"},
      {"a disabled miss does not hold back a batch that also saw a close button",
       settings(),
       facts([](DecisionFacts& f) { f.report.misses = {CloseButtonMiss::disabled()}; }),
       {lastQuits, redKeeps},
       "quitting",
       true},
      {"disabled comes before too early",
       settings(),
       facts([](DecisionFacts& f) {
         f.report.sawCloseButton = false;
         f.report.misses = {CloseButtonMiss::disabled()};
         // One second is also too early, so two rules apply and the disabled button must be the
         // one reported.
         f.sinceAttached = Duration::seconds(1);
       }),
       {"→ no action (close button was disabled — the app closed this window, not the user)"},
       "close button disabled — kept running"},
      {"too early after attaching",
       settings(),
       facts([](DecisionFacts& f) { f.sinceAttached = Duration::seconds(3.2); }),
       {"→ no action (only 3.2s since Dowsel attached to Notes — too early to tell a close from a launch-time "
        "window swap)"},
       "too soon after attaching — kept running"},
      {"just under five seconds is still too early",
       settings(),
       facts([](DecisionFacts& f) { f.sinceAttached = Duration::microseconds(4'999'999); }),
       {"→ no action (only 5.0s since Dowsel attached to Notes — too early to tell a close from a launch-time "
        "window swap)"},
       "too soon after attaching — kept running"},
      {"exactly five seconds after attaching passes",
       settings(),
       facts([](DecisionFacts& f) { f.sinceAttached = Duration::seconds(5.0); }),
       {lastQuits, redKeeps},
       "quitting",
       true},
      {"a red-dot close is never too early",
       settings(),
       facts([](DecisionFacts& f) {
         f.report.wasRedDot = true;
         // Far below five seconds, yet it passes: a click on the button is proof of a close, so
         // there is no launch-time window swap to mistake it for.
         f.sinceAttached = Duration::seconds(0.5);
       }),
       {lastQuits, redQuits},
       "quitting",
       true},
      {"last-window mode keeps an app with a window left",
       settings(),
       facts([](DecisionFacts& f) {
         f.report.wasRedDot = true;
         // The two verdicts disagree here. The default last-window mode is in force, so its "no
         // action" wins over the red-dot line.
         f.windowsLeft = 1;
       }),
       {lastKeeps, redQuits},
       "no action"},
      {"red-dot mode quits with windows left",
       settings([](Config& c) { c.mode = Config::Mode::redDot; }),
       facts([](DecisionFacts& f) {
         f.report.wasRedDot = true;
         // The same disagreement with the other mode set: two windows remain, and the red-dot
         // click still quits the app.
         f.windowsLeft = 2;
       }),
       {lastKeeps, redQuits},
       "quitting",
       true},
      {"red-dot mode keeps an app whose last window closed otherwise",
       settings([](Config& c) { c.mode = Config::Mode::redDot; }),
       facts(),
       {lastQuits, redKeeps},
       "no action"},
      {"the mode comes before the master switch",
       settings([](Config& c) { c.live = false; }),
       facts([](DecisionFacts& f) { f.windowsLeft = 1; }),
       {lastKeeps, redKeeps},
       "no action"},
      {"dry run comes before the exclusions",
       settings([](Config& c) {
         c.live = false;
         // Excluded as well as paused; the report must stop at the dry run and not mention the
         // exclusion.
         c.excluded = {"com.example.Notes"};
       }),
       facts(),
       {lastQuits, redKeeps, "→ dry run (live = false)"},
       "paused — would have quit"},
      {"excluded by the user",
       settings([](Config& c) { c.excluded = {"com.example.Notes"}; }),
       facts(),
       {lastQuits, redKeeps, "→ excluded by config"},
       "excluded — kept running"},
      {"excluded even when armed by name",
       settings([](Config& c) {
         c.armAll = false;
         // Armed by name and excluded at once: the exclusion wins.
         c.armed = {"com.example.Notes"};
         c.excluded = {"com.example.Notes"};
       }),
       facts(),
       {lastQuits, redKeeps, "→ excluded by config"},
       "excluded — kept running"},
      {"not armed",
       settings([](Config& c) {
         c.armAll = false;
         // Differs from the app's com.example.Notes in the case of one letter, which is enough not
         // to match.
         c.armed = {"com.example.notes"};
       }),
       facts(),
       {lastQuits, redKeeps, "→ dry run (com.example.Notes is not armed)"},
       "not armed"},
      {"armed by name",
       settings([](Config& c) {
         c.armAll = false;
         c.armed = {"com.example.Notes"};
       }),
       facts(),
       {lastQuits, redKeeps},
       "quitting",
       true},
  };
}

class DecideTest : public ::testing::TestWithParam<Case> {};

TEST_P(DecideTest, FollowsTheRulesInOrder) {
  const Case& c = GetParam();
  SCOPED_TRACE(c.label);
  int reads = 0;
  // The settings go in as a function, so the test can count the calls. A single read means that
  // one decision can't mix two versions of the settings.
  const Decision decision = decide(c.facts, [&] {
    ++reads;
    return c.config;
  });
  EXPECT_EQ(decision.details, c.details);
  EXPECT_EQ(decision.outcome, c.outcome);
  EXPECT_EQ(decision.quit, c.quit);
  EXPECT_EQ(reads, c.settingsReads);
}

// GoogleTest allows just letters, digits and underscores in these names and needs them to be
// unique, so two labels that differ only in punctuation or spacing would clash.
INSTANTIATE_TEST_SUITE_P(Rules, DecideTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // The label in upper camel case: "never-quit before escape" → NeverQuitBeforeEscape.
                           std::string name;
                           // Starts true so that the first letter is raised too. Each run of other
                           // characters sets it again: "escape none" becomes EscapeNone.
                           bool upper = true;
                           for (const char ch : info.param.label) {
                             // The cast matters because isalnum and toupper are undefined for
                             // negative values, which a plain char can hold.
                             if (std::isalnum(static_cast<unsigned char>(ch)) == 0) {
                               upper = true;
                             } else {
                               name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
                               upper = false;
                             }
                           }
                           return name;
                         });

// The rows fix the order of the checks: a red-dot click wins over any miss, then a close button
// that was seen, then the first miss. The dialog note is added to red-dot causes and ignored
// otherwise. With two misses the first is named, unlike in decide(), where a disabled one further
// down the list also counts.
TEST(CauseText, NamesHowTheBatchClosed) {
  struct Row {
    PendingReport report;
    std::string cause;
  };
  auto report = [](bool redDot, bool afterDialog, bool sawCloseButton, std::vector<CloseButtonMiss> misses) {
    PendingReport r;
    r.wasRedDot = redDot;
    r.afterDialog = afterDialog;
    r.sawCloseButton = sawCloseButton;
    r.misses = std::move(misses);
    return r;
  };
  const Row rows[] = {
      {report(true, true, true, {}), "red dot — after a dialog"},
      {report(true, false, true, {CloseButtonMiss::disabled()}), "red dot"},
      {report(false, true, true, {}), "not the red dot (cmd-W / menu / programmatic)"},
      {report(false, false, false,
              {CloseButtonMiss::unsupported(platform::axerror::attributeUnsupported), CloseButtonMiss::disabled()}),
       "undetermined — no AXCloseButton (attributeUnsupported) — custom chrome"},
      {report(false, false, false, {CloseButtonMiss::disabled()}), "undetermined — close button disabled"},
      {report(false, false, false, {}), "undetermined — no cached close button"},
  };
  for (const Row& row : rows) EXPECT_EQ(causeText(row.report), row.cause);
}

}  // namespace
}  // namespace dowsel
