/*
 * Checks the settings type as a plain value: what it holds by default, which bundle IDs it lets
 * quit, how it sums itself up in one line, and the strings its enums convert to and from. The
 * quitting rules and the summaries are tables of named cases, each run as a separate test whose
 * suffix is the case name. Settings are built through one helper, so a case spells out just the
 * fields its rule depends on.
 */
#include "core/config.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <utility>

namespace dowsel {
namespace {

using Mode = Config::Mode;
using Escape = Config::Escape;

// Fixes the escape to shift and leaves the API base to the constructor's default. The sets come in
// by value and are moved on, so cases can pass brace lists.
Config armedConfig(bool live, std::set<std::string> armed, bool armAll, std::set<std::string> excluded,
                   Mode mode = Mode::lastWindow) {
  return Config(live, mode, std::move(armed), armAll, std::move(excluded), Escape::shift);
}

TEST(ConfigDefaults, AreLiveLastWindowNothingArmedShift) {
  const Config config;
  EXPECT_TRUE(config.live);
  EXPECT_EQ(config.mode, Mode::lastWindow);
  EXPECT_TRUE(config.armed.empty());
  EXPECT_FALSE(config.armAll);
  EXPECT_TRUE(config.excluded.empty());
  EXPECT_EQ(config.escape, Escape::shift);
  EXPECT_EQ(config.apiBase, "https://dowsel.app");
  // Ties the default in the constructor that takes fields to the one in default-built settings;
  // the two could otherwise drift apart.
  EXPECT_EQ(armedConfig(true, {}, false, {}).apiBase, config.apiBase);
}

struct MayQuitCase {
  const char* name;
  Config config;
  const char* bundleID;
  bool expected;
  // GoogleTest finds this through the argument's type and shows the case name in failures in place
  // of the struct's contents.
  friend void PrintTo(const MayQuitCase& c, std::ostream* os) { *os << c.name; }
};

class MayQuit : public ::testing::TestWithParam<MayQuitCase> {};

TEST_P(MayQuit, FollowsTheRulesInOrder) {
  EXPECT_EQ(GetParam().config.mayQuit(GetParam().bundleID), GetParam().expected);
}

// Precedence shows where rules collide: with live false, com.a is refused though it is armed and
// armAll is on; with live true, an exclusion beats both ways of arming. IDs compare by exact case.
// The finder case expects true, so mayQuit does not consult the never-quit list.
INSTANTIATE_TEST_SUITE_P(
    Rules, MayQuit,
    ::testing::Values(MayQuitCase{"dryRunBeatsArmAll", armedConfig(false, {"com.a"}, true, {}), "com.a", false},
                      MayQuitCase{"armedAndExcluded", armedConfig(true, {"com.a"}, false, {"com.a"}), "com.a", false},
                      MayQuitCase{"excludedUnderArmAll", armedConfig(true, {}, true, {"com.a"}), "com.a", false},
                      MayQuitCase{"armAll", armedConfig(true, {}, true, {"com.b"}), "com.a", true},
                      MayQuitCase{"armed", armedConfig(true, {"com.a"}, false, {}), "com.a", true},
                      MayQuitCase{"notArmed", armedConfig(true, {"com.a"}, false, {}), "com.b", false},
                      MayQuitCase{"armedOtherCapitals", armedConfig(true, {"com.a"}, false, {}), "com.A", false},
                      MayQuitCase{"neverQuitIsNotItsBusiness", armedConfig(true, {}, true, {}), "com.apple.finder",
                                  true},
                      MayQuitCase{"defaults", Config(), "com.a", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct SummaryCase {
  const char* name;
  Config config;
  const char* expected;
  friend void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }
};

class Summary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(Summary, DescribesTheSettingsInOneLine) { EXPECT_EQ(GetParam().config.summary(), GetParam().expected); }

// Sets order by byte value, so "Music" (M is 0x4D) precedes "mail" (m is 0x6D). Exclusions appear
// just under armAll: the excluded "x" is missing from the armed line.
INSTANTIATE_TEST_SUITE_P(
    Cases, Summary,
    ::testing::Values(
        SummaryCase{"dryRun", armedConfig(false, {"com.a"}, true, {}), "DRY RUN — nothing will be quit"},
        SummaryCase{"defaults", Config(), "LIVE but nothing armed — nothing will be quit"},
        SummaryCase{"armedSortedByCodePoint", armedConfig(true, {"com.apple.mail", "com.apple.Music"}, false, {"x"}),
                    "LIVE — mode last-window — armed: com.apple.Music, com.apple.mail"},
        SummaryCase{"allAppsRedDot", armedConfig(true, {}, true, {}, Mode::redDot), "LIVE — mode red-dot — all apps"},
        SummaryCase{"allAppsNeverListsArmed", armedConfig(true, {"com.a"}, true, {}),
                    "LIVE — mode last-window — all apps"},
        SummaryCase{"allAppsWithExclusions", armedConfig(true, {}, true, {"com.b", "com.B", "com.a"}),
                    "LIVE — mode last-window — all apps — also excluding: com.B, com.a, com.b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigRawValues, RoundTripAndMatchExactly) {
  for (Mode mode : {Mode::lastWindow, Mode::redDot}) EXPECT_EQ(Config::modeFromRawValue(rawValue(mode)), mode);
  for (Escape escape : {Escape::shift, Escape::option, Escape::none}) {
    EXPECT_EQ(Config::escapeFromRawValue(rawValue(escape)), escape);
  }
  // Literals pin the spelling, which a round trip alone would let change in both directions at
  // once.
  EXPECT_EQ(rawValue(Mode::redDot), "red-dot");
  EXPECT_EQ(rawValue(Mode::lastWindow), "last-window");
  EXPECT_EQ(Config::modeFromRawValue("Red-Dot"), std::nullopt);
  EXPECT_EQ(Config::modeFromRawValue("red-dot "), std::nullopt);
  EXPECT_EQ(Config::escapeFromRawValue("Shift"), std::nullopt);
  EXPECT_EQ(Config::escapeFromRawValue(""), std::nullopt);
}

TEST(NeverQuitBundleIDs, AreTheEightSystemApps) {
  EXPECT_EQ(neverQuitBundleIDs(),
            (std::set<std::string>{"com.apple.finder", "com.apple.mobilephone", "com.apple.FaceTime",
                                   "com.apple.systempreferences", "com.apple.dock", "com.apple.systemuiserver",
                                   "com.apple.controlcenter", "com.apple.notificationcenterui"}));
  // Equal addresses mean both calls refer to one set, not to a copy built per call.
  EXPECT_EQ(&neverQuitBundleIDs(), &neverQuitBundleIDs());
}

}  // namespace
}  // namespace dowsel
