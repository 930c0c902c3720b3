/*
 * Checks that the simulated desktop answers accessibility calls as its model says. Tests change
 * the model through desktop, then read it back through elements, as a client of the macOS
 * accessibility API would. The fixture adds one application, and most tests open windows in it;
 * index 0 of the window list is the front one. Besides plain attributes, the tests cover elements
 * that outlive their window, overridden answers, a hung application on the simulated clock, call
 * counts and the trust setting.
 */
#include <ostream>
#include <unordered_set>

#include "sim_fixture.h"

namespace dowsel::platform::sim::testing {
namespace {

constexpr ProcessId pid = 501;

class SimAccessibilityTest : public SimTest {
 protected:
  SimAccessibilityTest() { desktop.addApplication(appSpec(pid, "TextEdit")); }

  // Together with ElementEq this lets a standard set hold elements. Elements that compare equal
  // must hash alike, or the set would keep both.
  struct ElementHash {
    std::size_t operator()(const Element& e) const { return elementHash(e); }
  };
  struct ElementEq {
    bool operator()(const Element& a, const Element& b) const { return elementsEqual(a, b); }
  };
};

TEST_F(SimAccessibilityTest, HandlesOfOneObjectAreNewObjectsThatCompareAndHashAlike) {
  desktop.openWindow(windowSpec("w1", pid));
  desktop.openWindow(windowSpec("w2", pid));
  // w2 was opened later and is in front, so index 1 is w1.
  const Element first = windowOf(pid, 1);
  const Element again = windowOf(pid, 1);
  // Each lookup gives a new object, so comparing addresses cannot tell whether two elements are
  // the same window.
  EXPECT_NE(&first.object(), &again.object());

  // Four elements go in and three remain, because first and again count as one.
  std::unordered_set<Element, ElementHash, ElementEq> set{first, again, windowOf(pid, 0), closeButtonOf(first)};
  EXPECT_EQ(set.size(), 3u) << "two windows and a close button";

  const auto children = std::get<std::vector<Element>>(*read(first, "AXChildren").value);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_TRUE(elementsEqual(children[0], closeButtonOf(again)));
  EXPECT_TRUE(elementsEqual(app(pid), app(pid)));
  EXPECT_FALSE(elementsEqual(app(pid), first));
}

TEST_F(SimAccessibilityTest, WindowAndCloseButtonAnswerTheModel) {
  desktop.openWindow(windowSpec("w1", pid));
  const Element window = windowOf(pid);
  const Element button = closeButtonOf(window);
  // The first window gets the default frame at 100, 100. Its close button sits 8 to the right and
  // 6 down, which gives 108, 106. An error of 0 means success.
  const struct {
    bool onButton;
    const char* attribute;
    AXError error;
    std::optional<Value> value;
  } cases[] = {
      {false, "AXRole", 0, std::string("AXWindow")},
      {false, "AXSubrole", 0, std::string("AXStandardWindow")},
      {false, "AXTitle", 0, std::string("Untitled")},
      {false, "AXPosition", 0, Point{100, 100}},
      {false, "AXSize", 0, Size{800, 600}},
      {false, "AXFocused", axerror::attributeUnsupported, std::nullopt},
      {true, "AXRole", 0, std::string("AXButton")},
      {true, "AXSubrole", 0, std::string("AXCloseButton")},
      {true, "AXEnabled", 0, true},
      {true, "AXPosition", 0, Point{108, 106}},
      {true, "AXSize", 0, Size{14, 16}},
  };
  for (const auto& c : cases) {
    const AttributeRead r = read(c.onButton ? button : window, c.attribute);
    EXPECT_EQ(r.error, c.error) << c.attribute;
    // A value where none is expected fails here as well; the check below keeps an empty one from
    // being dereferenced.
    EXPECT_EQ(r.value.has_value(), c.value.has_value()) << c.attribute;
    if (r.value && c.value) {
      EXPECT_TRUE(sameValue(*r.value, *c.value)) << c.attribute;
    }
  }
  EXPECT_EQ(std::get<std::string>(*read(app(pid), "AXRole").value), "AXApplication");
  EXPECT_EQ(std::get<std::string>(*read(app(pid), "AXTitle").value), "TextEdit");
}

TEST_F(SimAccessibilityTest, WindowKindsAnswerTheirCodes) {
  WindowSpec bare = windowSpec("bare", pid);
  bare.subrole.reset();
  bare.closeButton = CloseButtonKind::none;
  desktop.openWindow(bare);
  const Element window = windowOf(pid);
  // A missing subrole or close button is an error, not an empty value, while the list of children
  // still answers and is empty.
  EXPECT_EQ(read(window, "AXSubrole").error, axerror::attributeUnsupported);
  EXPECT_EQ(read(window, "AXCloseButton").error, axerror::attributeUnsupported);
  EXPECT_TRUE(std::get<std::vector<Element>>(*read(window, "AXChildren").value).empty());

  WindowSpec disabled = windowSpec("disabled", pid);
  disabled.closeButton = CloseButtonKind::disabled;
  desktop.openWindow(disabled);
  // Without an index, windowOf gives the front window, here the one opened last.
  EXPECT_FALSE(std::get<bool>(*read(closeButtonOf(windowOf(pid)), "AXEnabled").value));

  WindowSpec noFrame = windowSpec("noFrame", pid);
  noFrame.closeButton = CloseButtonKind::noFrame;
  desktop.openWindow(noFrame);
  const Element button = closeButtonOf(windowOf(pid));
  // Position fails while size still answers, so one good read of a button says nothing about the
  // other.
  EXPECT_NE(read(button, "AXPosition").error, axerror::success);
  EXPECT_EQ(read(button, "AXSize").error, axerror::success);
}

TEST_F(SimAccessibilityTest, DefaultFramesStepAcrossTheSessionAndTheCloseButtonFollows) {
  desktop.openWindow(windowSpec("a", pid));
  WindowSpec placed = windowSpec("b", pid);
  placed.frame = Rect{{0, 0}, {300, 200}};
  desktop.openWindow(placed);
  desktop.openWindow(windowSpec("c", pid));
  EXPECT_EQ(desktop.windowFrame("a"), (Rect{{100, 100}, {800, 600}}));
  EXPECT_EQ(desktop.windowFrame("b"), (Rect{{0, 0}, {300, 200}}));
  // Each opened window uses up a step of 30, even one with a frame of its own: c is the third, so
  // it lands at 100 + 2 * 30 = 160.
  EXPECT_EQ(desktop.windowFrame("c"), (Rect{{160, 160}, {800, 600}}));

  desktop.moveWindow("c", {400, 300});
  EXPECT_EQ(desktop.closeButtonFrame("c"), (Rect{{408, 306}, {14, 16}}));
  EXPECT_EQ(std::get<Point>(*read(closeButtonOf(windowOf(pid)), "AXPosition").value), (Point{408, 306}));
}

TEST_F(SimAccessibilityTest, WindowListIsFrontToBackAndSheetsAreChildren) {
  desktop.openWindow(windowSpec("older", pid));
  desktop.openWindow(windowSpec("newer", pid));
  desktop.addSheet("older");
  const auto windows = std::get<std::vector<Element>>(*read(app(pid), "AXWindows").value);
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(std::get<std::string>(*read(windows[0], "AXTitle").value), "Untitled");
  // Both windows have the same title, so the position tells them apart: 130, 130 is the second
  // default frame, that of the newer window.
  EXPECT_EQ(std::get<Point>(*read(windows[0], "AXPosition").value), (Point{130, 130}));

  const auto children = std::get<std::vector<Element>>(*read(windows[1], "AXChildren").value);
  ASSERT_EQ(children.size(), 2u);
  // The close button comes first among the children and the sheet follows it.
  const Element sheet = children[1];
  EXPECT_EQ(std::get<std::string>(*read(sheet, "AXRole").value), "AXSheet");
  desktop.removeSheet("older");
  // The element taken before the removal is not left with old answers; it turns invalid.
  EXPECT_EQ(read(sheet, "AXRole").error, axerror::invalidUIElement);
  EXPECT_EQ(std::get<std::vector<Element>>(*read(windows[1], "AXChildren").value).size(), 1u);
}

TEST_F(SimAccessibilityTest, ClosedWindowsAndQuitAppsAreDead) {
  desktop.openWindow(windowSpec("gone", pid));
  desktop.openWindow(windowSpec("stays", pid));
  // The elements are taken while both windows are open, because the test is about handles that
  // outlive their window.
  const Element gone = windowOf(pid, 1);
  const Element goneButton = closeButtonOf(gone);
  const Element stays = windowOf(pid, 0);
  desktop.closeWindow("gone");
  EXPECT_EQ(read(gone, "AXRole").error, axerror::invalidUIElement);
  EXPECT_EQ(read(goneButton, "AXRole").error, axerror::invalidUIElement);
  EXPECT_EQ(read(stays, "AXRole").error, axerror::success);

  desktop.quitApplication(pid);
  EXPECT_EQ(read(stays, "AXRole").error, axerror::invalidUIElement);
  // Even an application element asked for after the quit is invalid.
  EXPECT_EQ(read(app(pid), "AXWindows").error, axerror::invalidUIElement);
  EXPECT_FALSE(desktop.hasWindow("stays"));
}

struct OverrideCase {
  const char* name;
  AttributeOverride answer;
  // How many reads the override lasts; none means until it is reset.
  std::optional<int> times;
  AXError error;
  bool hasValue;
};

// Test names and failure messages show the case, not its bytes.
void PrintTo(const OverrideCase& c, std::ostream* os) { *os << c.name; }

class SimOverrideTest : public SimAccessibilityTest, public ::testing::WithParamInterface<OverrideCase> {};

TEST_P(SimOverrideTest, ReplacesTheNextReadsThenTheModelAnswersAgain) {
  const OverrideCase& c = GetParam();
  desktop.openWindow(windowSpec("w", pid));
  const Element window = windowOf(pid);
  desktop.overrideAttribute({Target::Kind::window, "w"}, "AXTitle", c.answer, c.times);
  // Five reads stand in for "until reset" when there is no count.
  for (int i = 0; i < c.times.value_or(5); ++i) {
    const AttributeRead r = read(window, "AXTitle");
    EXPECT_EQ(r.error, c.error) << "read " << i;
    EXPECT_EQ(r.value.has_value(), c.hasValue) << "read " << i;
    if (c.hasValue) {
      // Compares which type the variant holds, not the value: a number must come back as a number
      // although a title is normally a string.
      EXPECT_EQ(r.value->index(), c.answer.value.index());
    }
  }
  // A counted override has run out by itself at this point, so only the open-ended one needs a
  // reset.
  if (!c.times) desktop.resetAttribute({Target::Kind::window, "w"}, "AXTitle");
  EXPECT_EQ(std::get<std::string>(*read(window, "AXTitle").value), "Untitled");
  EXPECT_EQ(read(window, "AXRole").error, axerror::success) << "other attributes are untouched";
}

// In noValueOnce the error is 0 and there is still no value, so a reader cannot take success alone
// as proof of one.
INSTANTIATE_TEST_SUITE_P(
    Answers, SimOverrideTest,
    ::testing::Values(OverrideCase{"errorTwice", {AttributeOverride::Kind::error, -25204, {}}, 2, -25204, false},
                      OverrideCase{"noValueOnce", {AttributeOverride::Kind::noValue, 0, {}}, 1, 0, false},
                      OverrideCase{
                          "wrongTypeUntilReset", {AttributeOverride::Kind::value, 0, 42.0}, std::nullopt, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimAccessibilityTest, OverridesReachTheCloseButtonAndTheAppButNotDeadElements) {
  desktop.openWindow(windowSpec("w", pid));
  const Element window = windowOf(pid);
  const AttributeOverride failing{AttributeOverride::Kind::error, axerror::cannotComplete, {}};
  // Given without a count, this one stays in force, while the next is used up by a single read, so
  // the second read of AXWindows succeeds.
  desktop.overrideAttribute({Target::Kind::closeButton, "w"}, "AXEnabled", failing);
  desktop.overrideAttribute({Target::Kind::application, "", pid}, "AXWindows", failing, 1);
  EXPECT_EQ(read(closeButtonOf(window), "AXEnabled").error, axerror::cannotComplete);
  // The override belongs to the button alone; the window still has no such attribute.
  EXPECT_EQ(read(window, "AXEnabled").error, axerror::attributeUnsupported);
  EXPECT_EQ(read(app(pid), "AXWindows").error, axerror::cannotComplete);
  EXPECT_EQ(read(app(pid), "AXWindows").error, axerror::success);

  desktop.overrideAttribute({Target::Kind::window, "w"}, "AXRole",
                            {AttributeOverride::Kind::value, 0, std::string("X")});
  // Closing the window outranks the override that is still set on it.
  desktop.closeWindow("w");
  EXPECT_EQ(read(window, "AXRole").error, axerror::invalidUIElement);
}

TEST_F(SimAccessibilityTest, HungAppCallsCostTheTimeoutAndLaterStepsRunAfter) {
  desktop.openWindow(windowSpec("w", pid));
  const Element window = windowOf(pid);
  desktop.setHung(pid, true);
  auto observer = std::move(ax().createObserver(pid, nullptr).observer);
  ASSERT_TRUE(observer);
  EXPECT_EQ(desktop.now(), at(0)) << "creating elements, observers and reading nothing is free";

  std::vector<std::pair<std::string, Instant>> ran;
  MainQueue& queue = *desktop.platform().mainQueue;
  // Due at 1, so it would normally wait beyond the 0.5 the clock is advanced to below.
  queue.asyncAfter(Duration::seconds(1), [&] { ran.emplace_back("due at 1", desktop.now()); });
  queue.async([&] {
    // The hung read uses up the default timeout and moves the simulated clock from 0 to 6.
    EXPECT_EQ(read(window, "AXRole").error, axerror::cannotComplete);
    ran.emplace_back("hung read", desktop.now());
  });
  // Only the read is due by 0.5, but it ends at 6, when the other step is overdue and runs in the
  // same call. The clock stays at 6 and does not go back to 0.5.
  desktop.advanceTo(at(0.5));
  ASSERT_EQ(ran.size(), 2u);
  EXPECT_EQ(ran[0], std::pair(std::string("hung read"), at(6)));
  EXPECT_EQ(ran[1], std::pair(std::string("due at 1"), at(6)));
  EXPECT_EQ(desktop.now(), at(6));

  // Setting the timeout costs no time even while the application hangs. It also covers calls on
  // the application's windows: the next one takes 1 second, from 6 to 7.
  EXPECT_EQ(ax().setMessagingTimeout(app(pid), 1.0f), axerror::success);
  EXPECT_EQ(observer->addNotification(window, "AXWindowMoved", nullptr), axerror::cannotComplete);
  EXPECT_EQ(desktop.now(), at(7));

  desktop.setHung(pid, false);
  EXPECT_EQ(read(window, "AXRole").error, axerror::success);
  EXPECT_EQ(desktop.now(), at(7));
}

TEST_F(SimAccessibilityTest, CountsEveryCallByOperation) {
  desktop.openWindow(windowSpec("w", pid));
  // Kept in a variable because a second app(pid) would add another createApplication to the
  // counts.
  const Element application = app(pid);
  ax().setMessagingTimeout(application, 1.0f);
  read(application, "AXWindows");
  read(application, "AXRole");
  ax().isProcessTrusted();
  // Opening the window went through desktop and is not counted. The total is 1 + 1 + 2 + 1 = 5.
  const std::map<std::string, std::uint64_t> expected{
      {"createApplication", 1}, {"setMessagingTimeout", 1}, {"copyAttributeValue", 2}, {"isProcessTrusted", 1}};
  EXPECT_EQ(desktop.accessibilityCallsByOperation(), expected);
  EXPECT_EQ(desktop.accessibilityCallCount(), 5u);
}

TEST_F(SimAccessibilityTest, TrustIsTheCurrentState) {
  EXPECT_TRUE(ax().isProcessTrusted());
  desktop.setTrusted(false);
  EXPECT_FALSE(ax().isProcessTrusted());
  // Passing true does not grant trust; the answer is still the current state.
  EXPECT_FALSE(ax().isProcessTrustedWithOptions(true));
  // Without trust the error is apiDisabled, which sets this apart from a dead element.
  EXPECT_EQ(read(app(pid), "AXWindows").error, axerror::apiDisabled);
  desktop.setTrusted(true);
  EXPECT_TRUE(ax().isProcessTrustedWithOptions(false));
}

}  // namespace
}  // namespace dowsel::platform::sim::testing
