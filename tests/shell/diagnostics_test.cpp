/*
 * Pins down the text of the diagnostics report, built from a DiagnosticsFacts value alone. Two
 * tests compare the whole report, one with every part filled and one with the empty forms; the
 * others check the limit on recent activity and the system line. A change to the layout, the
 * spacing or a default setting shown here therefore has to be made in the expected text as well.
 */
#include "shell/diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dowsel {
namespace {

Activity::Entry entry(std::string app, std::string cause, std::string outcome) {
  // A default time point is enough, as the report prints just the app, the cause and the outcome.
  return {platform::TimePoint(), std::move(app), "com.example." + app, std::move(cause), 0, std::move(outcome), false};
}

const platform::OperatingSystem sonoma{"macOS", 14, 5, 0, "arm64"};

TEST(Diagnostics, TheReportByteForByte) {
  DiagnosticsFacts facts{"1.4.2", "142", sonoma, true, Config(), {}};
  facts.settings.mode = Config::Mode::redDot;
  facts.settings.escape = Config::Escape::none;
  // Given out of order on purpose: the report lists identifiers by byte value, capitals first, so
  // "com.apple.Music" comes before "com.apple.mail", which an order without case would reverse.
  facts.settings.armed = {"com.b", "com.A"};
  facts.settings.excluded = {"com.apple.mail", "com.apple.Music"};
  facts.recent = {entry("Notes", "red dot", "quitting"),
                  entry("Mail", "not the red dot (cmd-W / menu / programmatic)", "no action")};
  // The text ends with the last entry, without a newline after it.
  EXPECT_EQ(diagnosticsReport(facts),
            "Dowsel 1.4.2         (build 142)\n"
            "macOS 14.5.0 · Apple Silicon\n"
            "Accessibility: granted\n"
            "\n"
            "Settings\n"
            "  live: true\n"
            "  mode: red-dot\n"
            "  escape: none\n"
            "  arm: com.A, com.b\n"
            "  exclude: com.apple.Music, com.apple.mail\n"
            "\n"
            "Recent activity\n"
            "  Notes — red dot — quitting\n"
            "  Mail — not the red dot (cmd-W / menu / programmatic) — no action");
}

// Missing bundle information, nothing armed or excluded (the colons keep their space), no decisions yet.
TEST(Diagnostics, EmptyValuesAndAnEmptyList) {
  // A missing version or build is printed as "?". Mode and escape are left untouched, so
  // last-window and shift below are the defaults of Config.
  DiagnosticsFacts facts{std::nullopt, std::nullopt, {"macOS", 13, 0, 1, "x86_64"}, false, Config(), {}};
  facts.settings.live = false;
  EXPECT_EQ(diagnosticsReport(facts),
            "Dowsel ?         (build ?)\n"
            "macOS 13.0.1 · x86_64\n"
            "Accessibility: NOT GRANTED\n"
            "\n"
            "Settings\n"
            "  live: false\n"
            "  mode: last-window\n"
            "  escape: shift\n"
            "  arm: \n"
            "  exclude: \n"
            "\n"
            "Recent activity\n"
            "  (none)");
}

TEST(Diagnostics, ArmAllIsAStarAndOnlyTheTenNewestAreListed) {
  DiagnosticsFacts facts{"1", "1", sonoma, true, Config(), {}};
  facts.settings.armAll = true;
  // With armAll set the star stands alone: this identifier must not appear beside it.
  facts.settings.armed = {"com.also.armed"};
  // Pushed newest first, App15 down to App1, all with the same time: the report takes the first
  // ten as they come, App15 to App6, without sorting them.
  for (int i = 15; i >= 1; --i) facts.recent.push_back(entry("App" + std::to_string(i), "red dot", "quitting"));
  const std::string report = diagnosticsReport(facts);
  EXPECT_NE(report.find("\n  arm: *\n"), std::string::npos);
  EXPECT_NE(report.find("\n  App15 — "), std::string::npos);
  EXPECT_NE(report.find("\n  App6 — red dot — quitting"), std::string::npos);
  EXPECT_TRUE(report.ends_with("App6 — red dot — quitting"));
  EXPECT_EQ(report.find("App5 "), std::string::npos);
}

TEST(Diagnostics, TheSystemLineNamesAppleSiliconOnly) {
  EXPECT_EQ(systemLine(sonoma), "macOS 14.5.0 · Apple Silicon");
  EXPECT_EQ(systemLine({"macOS", 15, 1, 2, "x86_64"}), "macOS 15.1.2 · x86_64");
  // Other processor names are printed as they are, the 64-bit ARM one of Linux included.
  EXPECT_EQ(systemLine({"Linux", 6, 1, 0, "aarch64"}), "Linux 6.1.0 · aarch64");
}

}  // namespace
}  // namespace dowsel
