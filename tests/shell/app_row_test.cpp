/*
 * Checks the order in which app rows are listed and how a row's protection sets its box.
 * sortAppRows puts running apps first and orders each group with namesInUserOrder, which compares
 * letters without case or accents and lets accents decide only a tie. The box tests need no
 * sorting: they read ticked(), boxEnabled() and toolTip() from single rows.
 */
#include "shell/app_row.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dowsel {
namespace {

AppRow row(std::string name, bool running) { return {std::move(name), "id." + name, running, !running, false}; }

std::vector<std::string> names(const std::vector<AppRow>& rows) {
  std::vector<std::string> result;
  for (const AppRow& r : rows) result.push_back(r.name);
  return result;
}

TEST(AppRows, RunningFirstThenByNameAsAUserReadsIt) {
  // By bytes "Émile" would follow "zoom" and "Ärzte" would follow "Mail", since accented letters
  // lie above all of ASCII in UTF-8.
  std::vector<AppRow> rows{row("zoom", true),   row("Mail", false), row("Émile", true), row("calendar", true),
                           row("Books", false), row("emacs", true), row("Ärzte", false)};
  sortAppRows(rows);
  EXPECT_EQ(names(rows), (std::vector<std::string>{"calendar", "emacs", "Émile", "zoom", "Ärzte", "Books", "Mail"}));
}

TEST(AppRows, NamesThatCompareEqualKeepTheirOrder) {
  std::vector<AppRow> rows{row("Notes", true), row("notes", true), row("NOTES", true)};
  // The names differ in case only, so distinct identifiers show whether the sort kept the rows in
  // their first order.
  rows[0].bundleID = "first";
  rows[1].bundleID = "second";
  rows[2].bundleID = "third";
  sortAppRows(rows);
  EXPECT_EQ(rows[0].bundleID, "first");
  EXPECT_EQ(rows[1].bundleID, "second");
  EXPECT_EQ(rows[2].bundleID, "third");
}

TEST(AppRows, CaseAndAccentsAsideThenAccentsDecide) {
  const std::pair<std::string, std::string> before[] = {
      {"apple", "Banana"},   // case aside
      {"Zebra", "zoo"},      // not by the byte order, where capitals come first
      {"resume", "résumé"},  // the same letters: the plain one first
      {"résumé", "rhythm"},  // an accent never sorts after "z"
      {"Øresund", "Peter"},  // letters with strokes go with their base letter
      {"Straße", "Strasz"},  // ß reads as ss
      {"Ålesund", "Berlin"},
  };
  // Each pair is asked both ways, as a comparison used for sorting must never put two names before
  // each other.
  for (const auto& [a, b] : before) {
    EXPECT_TRUE(namesInUserOrder(a, b)) << a << " before " << b;
    EXPECT_FALSE(namesInUserOrder(b, a)) << b << " not before " << a;
  }
  // A difference in case alone gives no order either way, which is why equal names rely on the
  // sort being stable.
  EXPECT_FALSE(namesInUserOrder("Safari", "safari"));
  EXPECT_FALSE(namesInUserOrder("safari", "Safari"));
}

TEST(AppRows, TheBoxFollowsTheProtection) {
  struct Case {
    bool excluded, builtIn, ticked, enabled;
    const char* toolTip;
  };
  // A built-in protection outweighs the user's own exclusion: with both set the box is ticked but
  // cannot be changed, and the tool tip says why. An exclusion alone leaves it enabled.
  for (const Case& c : {Case{true, false, true, true, ""}, Case{false, true, true, false, "Always protected"},
                        Case{true, true, true, false, "Always protected"}, Case{false, false, false, true, ""}}) {
    const AppRow r{"Finder", "com.apple.finder", true, c.excluded, c.builtIn};
    EXPECT_EQ(r.ticked(), c.ticked) << c.excluded << c.builtIn;
    EXPECT_EQ(r.boxEnabled(), c.enabled) << c.excluded << c.builtIn;
    EXPECT_EQ(r.toolTip(), c.toolTip) << c.excluded << c.builtIn;
  }
}

}  // namespace
}  // namespace dowsel
