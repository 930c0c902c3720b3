/*
 * Runs the accessibility read helpers against a simulated desktop whose answers can be overridden
 * per element and attribute. A test adds an app, opens windows and fetches a window's element,
 * then swaps in a failure, a missing value or a value of the wrong type and checks what the helper
 * makes of it. The read counter, sampled before and after a call, shows how many attributes the
 * helper asked for, so stopping early is part of the pinned behaviour. An override stays in force
 * until it is reset or replaced, which makes the order of steps within a test matter.
 */
#include "observe/ax.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "desktop_fixture.h"

namespace dowsel::testing {
namespace {

namespace e = platform::axerror;

using AxTest = DesktopTest;

TEST_F(AxTest, HandlesOfOneWindowFromDifferentReadsAreOneKey) {
  addApp();
  openWindow("Draft");
  openWindow("Letter");
  const WindowRef first{windowElement("Draft")};
  const WindowRef second{windowElement("Draft")};

  EXPECT_EQ(first, second);
  EXPECT_EQ(std::hash<WindowRef>{}(first), std::hash<WindowRef>{}(second));
  // Three handles go in for two windows. The set ends at 2 only if equality and hash both treat
  // the two reads of Draft as one key.
  std::unordered_set<WindowRef> set{first, second, WindowRef{windowElement("Letter")}};
  EXPECT_EQ(set.size(), 2u);
  std::unordered_map<WindowRef, int> map{{first, 7}};
  EXPECT_EQ(map.count(second), 1u);
  EXPECT_EQ(map.count(WindowRef{windowElement("Letter")}), 0u);
}

// One override and the verdict it must lead to. The read count is 1 where the role settles the
// matter and 2 where the subrole had to be asked as well.
struct StandardnessCase {
  const char* label;
  const char* attribute;
  sim::AttributeOverride answer;
  Standardness expected;
  std::uint64_t reads;
};

// A subrole that is unsupported or reported as having no value still counts as standard. A read
// that succeeds but yields nothing, or something other than text, is unreadable and carries the
// code success, which keeps it apart from a real "other".
TEST_F(AxTest, Standardness) {
  const StandardnessCase cases[] = {
      {"standard subrole", "AXSubrole", answer(std::string("AXStandardWindow")), Standardness::standard(), 2},
      {"subrole unsupported", "AXSubrole", failWith(e::attributeUnsupported), Standardness::standard(), 2},
      {"subrole without value (code)", "AXSubrole", failWith(e::noValue), Standardness::standard(), 2},
      {"dialog", "AXSubrole", answer(std::string("AXDialog")), Standardness::other(), 2},
      {"subrole case differs", "AXSubrole", answer(std::string("axstandardwindow")), Standardness::other(), 2},
      {"subrole fails", "AXSubrole", failWith(e::cannotComplete), Standardness::unreadable(e::cannotComplete), 2},
      {"subrole succeeds without value", "AXSubrole", noValue(), Standardness::unreadable(e::success), 2},
      {"subrole not text", "AXSubrole", answer(true), Standardness::unreadable(e::success), 2},
      {"sheet", "AXRole", answer(std::string("AXSheet")), Standardness::other(), 1},
      {"role fails", "AXRole", failWith(e::cannotComplete), Standardness::unreadable(e::cannotComplete), 1},
      {"role not text", "AXRole", answer(3.0), Standardness::unreadable(e::success), 1},
      {"role without value", "AXRole", noValue(), Standardness::unreadable(e::success), 1},
  };
  addApp();
  openWindow("Draft");
  const Element window = windowElement("Draft");
  for (const StandardnessCase& c : cases) {
    SCOPED_TRACE(c.label);
    desktop().overrideAttribute(windowTarget("Draft"), c.attribute, c.answer);
    // The counter is a running total, so the cost of one call is the difference around it.
    const std::uint64_t before = reads();
    const Standardness result = standardness(ax(), window);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(reads() - before, c.reads);
    // The yes-or-no form folds "other" and "unreadable" together: both give false.
    EXPECT_EQ(isStandardWindow(ax(), window), c.expected == Standardness::standard());
    // An AXRole override left in place would settle a later subrole row before its subrole is
    // read. The reset keeps the rows independent of their order.
    desktop().resetAttribute(windowTarget("Draft"), c.attribute);
  }
}

// A code without a name keeps its number in the text, even right beside named ones: -25202 has a
// name, -25201 does not.
TEST(AxErrorName, NamesTheKnownCodesAndNumbersTheRest) {
  const std::pair<platform::AXError, const char*> cases[] = {
      {0, "success"},
      {-25202, "invalidUIElement"},
      {-25204, "cannotComplete"},
      {-25205, "attributeUnsupported"},
      {-25208, "notImplemented"},
      {-25211, "apiDisabled"},
      {-25212, "noValue"},
      {-25200, "error -25200"},
      {-25201, "error -25201"},
      {42, "error 42"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(axErrorName(code), name) << code;
}

TEST_F(AxTest, FrameNeedsPositionAndSizeAndSkipsTheSizeWithoutAPosition) {
  addApp();
  openWindow("Draft", {.frame = platform::Rect{{10, 20}, {300, 200}}});
  const Element window = windowElement("Draft");
  EXPECT_EQ(axFrame(ax(), window), (platform::Rect{{10, 20}, {300, 200}}));

  desktop().overrideAttribute(windowTarget("Draft"), "AXSize", failWith(e::attributeUnsupported));
  std::uint64_t before = reads();
  EXPECT_EQ(axFrame(ax(), window), std::nullopt);
  EXPECT_EQ(reads() - before, 2u);

  // A size where a point is expected counts as no position. The size override above still fails,
  // so the result is none either way; only the count, 1 instead of 2, shows that the size was not
  // asked for.
  desktop().overrideAttribute(windowTarget("Draft"), "AXPosition", answer(platform::Size{1, 1}));
  before = reads();
  EXPECT_EQ(axFrame(ax(), window), std::nullopt);
  EXPECT_EQ(reads() - before, 1u);
}

TEST_F(AxTest, TypedReadsGiveNoneForTheWrongTypeOrAFailure) {
  addApp();
  openWindow("Draft");
  const Element window = windowElement("Draft");
  desktop().overrideAttribute(windowTarget("Draft"), "AXTitle", answer(false));
  EXPECT_EQ(axString(ax(), window, "AXTitle"), std::nullopt);
  // The same answer read as a bool comes through, so the string read above failed on the type and
  // not on the attribute.
  EXPECT_EQ(axBool(ax(), window, "AXTitle"), false);
  desktop().overrideAttribute(windowTarget("Draft"), "AXCloseButton", answer(std::string("button")));
  EXPECT_EQ(axElement(ax(), window, "AXCloseButton"), std::nullopt);
  desktop().overrideAttribute(windowTarget("Draft"), "AXChildren", failWith(e::cannotComplete));
  // A failed list read looks the same as an empty list here. A caller that must tell them apart
  // needs the code from axCopyChecked, as below.
  EXPECT_TRUE(axElements(ax(), window, "AXChildren").empty());

  const auto [value, code] = axCopyChecked(ax(), window, "AXChildren");
  EXPECT_EQ(value, std::nullopt);
  EXPECT_EQ(code, e::cannotComplete);
  EXPECT_EQ(axCopy(ax(), window, "AXChildren"), std::nullopt);
  EXPECT_NE(axCopy(ax(), window, "AXRole"), std::nullopt);
}

TEST_F(AxTest, OnlyAGoneElementIsNotAlive) {
  addApp();
  openWindow("Draft");
  const Element window = windowElement("Draft");
  // These failures say nothing about whether the element still exists, so the window must count as
  // alive under each of them.
  for (platform::AXError code : {e::cannotComplete, e::attributeUnsupported, e::apiDisabled}) {
    desktop().overrideAttribute(windowTarget("Draft"), "AXRole", failWith(code));
    EXPECT_TRUE(isAlive(ax(), window)) << code;
  }
  // With the override gone, the two checks below see the desktop's own answers, first for the open
  // window and then for the closed one.
  desktop().resetAttribute(windowTarget("Draft"), "AXRole");
  EXPECT_TRUE(isAlive(ax(), window));
  desktop().closeWindow("Draft");
  EXPECT_FALSE(isAlive(ax(), window));
}

TEST_F(AxTest, TitleAndSubroleTextsFallBack) {
  addApp();
  openWindow("Draft", {.subrole = "AXFloatingWindow"});
  const Element window = windowElement("Draft");
  EXPECT_EQ(windowTitle(ax(), window), "Draft");
  EXPECT_EQ(subroleDescription(ax(), window), "AXFloatingWindow");

  // An empty title is replaced by the placeholder just as an unreadable one is, so callers get a
  // text to show in both cases.
  desktop().overrideAttribute(windowTarget("Draft"), "AXTitle", answer(std::string()));
  EXPECT_EQ(windowTitle(ax(), window), "<untitled>");
  desktop().overrideAttribute(windowTarget("Draft"), "AXTitle", failWith(e::cannotComplete));
  EXPECT_EQ(windowTitle(ax(), window), "<untitled>");
  desktop().overrideAttribute(windowTarget("Draft"), "AXSubrole", failWith(e::attributeUnsupported));
  EXPECT_EQ(subroleDescription(ax(), window), "<no subrole>");
}

}  // namespace
}  // namespace dowsel::testing
