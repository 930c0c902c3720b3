// Which of the push buttons an app's title bar shows through AT-SPI is its close button, and where GTK 4's window
// coordinates start: the places as measured on GTK 3 and GTK 4 header bars, and what an app may say besides.
#include <gtest/gtest.h>

#include "platform/x11/drawn_close_button.h"

namespace dowsel::platform::x11 {
namespace {

constexpr std::uint32_t label = 29;
constexpr std::uint32_t panel = 39;

AccessibleNode button(double x, double y, double w, double h) { return {atspiRolePushButton, {{x, y}, {w, h}}}; }
// A push button of the object numbered `parent`, which lies at `box`.
AccessibleNode held(AccessibleNode node, std::size_t parent, Rect box) {
  node.parent = parent;
  node.parentRect = box;
  return node;
}

struct PickCase {
  const char* what;
  Rect window;
  std::vector<AccessibleNode> nodes;
  std::optional<Rect> expected;
};

void PrintTo(const PickCase& c, std::ostream* out) { *out << c.what; }

class PickCloseButton : public ::testing::TestWithParam<PickCase> {};

TEST_P(PickCloseButton, IsTheOneAtTheTitleBarsRightEnd) {
  EXPECT_EQ(pickCloseButton(GetParam().nodes, GetParam().window), GetParam().expected) << GetParam().what;
}

const Rect gtk3Window{{0, 0}, {430, 316}};
const Rect gtk4Window{{0, 0}, {410, 250}};

INSTANTIATE_TEST_SUITE_P(
    Cases, PickCloseButton,
    ::testing::Values(
        // As GTK 3 lists them: a "Close" filling the body, one at the bar's start, then minimize, maximize, close.
        PickCase{"GTK 3 header bar",
                 gtk3Window,
                 {button(5, 51, 420, 260), button(10, 4, 67, 46), button(306, 12, 34, 30), button(346, 12, 34, 30),
                  button(386, 12, 34, 30)},
                 Rect{{386, 12}, {34, 30}}},
        PickCase{"GTK 4 header bar, its buttons' icons",
                 gtk4Window,
                 {button(17, 51, 376, 194), button(22, 10, 33, 24), button(300, 14, 16, 16), button(340, 14, 16, 16),
                  button(380, 14, 16, 16)},
                 Rect{{380, 14}, {16, 16}}},
        PickCase{"the order of the list does not matter",
                 gtk3Window,
                 {button(386, 12, 34, 30), button(306, 12, 34, 30), button(10, 4, 67, 46)},
                 Rect{{386, 12}, {34, 30}}},
        PickCase{"hidden copies far off screen are not in the title bar",
                 gtk3Window,
                 {button(-2147483648.0, -2147483648.0, 1, 1), button(2000, 12, 34, 30), button(386, 12, 34, 30)},
                 Rect{{386, 12}, {34, 30}}},
        PickCase{"a browser's tab strip: the tabs' close buttons lie left of the window's",
                 gtk3Window,
                 {button(150, 10, 16, 16), button(300, 10, 16, 16), button(380, 0, 45, 30)},
                 Rect{{380, 0}, {45, 30}}},
        PickCase{"only push buttons: a label at the corner is not one",
                 gtk3Window,
                 {{label, {{400, 12}, {20, 20}}}, {panel, {{300, 0}, {130, 46}}}, button(370, 12, 30, 30)},
                 Rect{{370, 12}, {30, 30}}},
        PickCase{
            "a close button in an info bar below the title bar", gtk3Window, {button(386, 120, 34, 30)}, std::nullopt},
        PickCase{"a title bar without a close button: its last button is far from the end",
                 gtk3Window,
                 {button(10, 4, 67, 46), button(200, 10, 60, 30)},
                 std::nullopt},
        PickCase{"a button with no size", gtk3Window, {button(396, 12, 0, 0)}, std::nullopt},
        PickCase{"nothing said", gtk3Window, {}, std::nullopt}),
    [](const ::testing::TestParamInfo<PickCase>& info) { return "case" + std::to_string(info.index); });

// GTK 4 gives a button's content box; the button is that grown by its padding and border, up to the end of the box
// of window controls. Measured by presses: which pixels close the window, in window coordinates.
TEST(PickCloseButton, GrowsGtk4sContentBoxToTheWholeButton) {
  struct Case {
    const char* what;
    Rect window;
    std::vector<AccessibleNode> nodes;
    Rect expected;
    Rect closes;  // the pixels a press on which closed the window
  };
  const Rect gtkControls{{291, -1}, {114, 46}};
  const Rect adwaitaControls{{576, 0}, {108, 46}};
  const Case cases[] = {
      // GTK's own theme: padding 6, border 1, then a margin of 2 the box also holds.
      {"GTK 4's theme (our test app)",
       gtk4Window,
       {held(button(300, 14, 16, 16), 7, gtkControls), held(button(340, 14, 16, 16), 7, gtkControls),
        held(button(380, 14, 16, 16), 7, gtkControls)},
       {{371, 5}, {35, 35}},
       {{374, 7}, {29, 31}}},
      // libadwaita's: padding 5, no margin; exact.
      {"libadwaita (GNOME Text Editor, Calculator)",
       {{0, 0}, {690, 510}},
       {held(button(581, 11, 24, 24), 3, adwaitaControls), held(button(618, 11, 24, 24), 3, adwaitaControls),
        held(button(655, 11, 24, 24), 3, adwaitaControls)},
       {{650, 6}, {35, 35}},
       {{651, 6}, {33, 35}}},
      // Only a close button (the ":close" layout): the box's end bounds it alone.
      {"a close button alone",
       gtk4Window,
       {held(button(380, 14, 16, 16), 7, {{367, -1}, {38, 46}})},
       {{371, 5}, {35, 35}},
       {{374, 7}, {29, 31}}},
      // A neighbour closer than the box's end: the button never reaches past the middle of the gap.
      {"buttons packed tight",
       gtk4Window,
       {held(button(360, 14, 16, 16), 7, {{300, -1}, {110, 46}}),
        held(button(380, 14, 16, 16), 7, {{300, -1}, {110, 46}})},
       {{378, 12}, {21, 21}},
       {{380, 14}, {16, 16}}},
  };
  for (const Case& c : cases) {
    const std::optional<Rect> picked = pickCloseButton(c.nodes, c.window, ButtonExtents::content);
    ASSERT_TRUE(picked) << c.what;
    EXPECT_EQ(*picked, c.expected) << c.what;
    EXPECT_LE(picked->origin.x, c.closes.origin.x) << c.what;
    EXPECT_LE(picked->origin.y, c.closes.origin.y) << c.what;
    EXPECT_GE(picked->origin.x + picked->size.width, c.closes.origin.x + c.closes.size.width) << c.what;
    EXPECT_GE(picked->origin.y + picked->size.height, c.closes.origin.y + c.closes.size.height) << c.what;
    EXPECT_EQ(pickCloseButton(c.nodes, c.window), c.nodes.back().rect) << c.what << ": whole extents are kept";
  }
  EXPECT_EQ(pickCloseButton({button(380, 14, 16, 16)}, gtk4Window, ButtonExtents::content), (Rect{{380, 14}, {16, 16}}))
      << "no holder known: the content box";
}

// The walk stops at the window's own controls: the close button at the title bar's end with its siblings beside it.
TEST(FoundWindowControls, OnlyTheCloseButtonBesideItsSiblingsEndsTheWalk) {
  const Rect bar{{306, 4}, {114, 46}};
  const struct Case {
    const char* what;
    std::vector<AccessibleNode> nodes;
    bool expected;
  } cases[] = {
      {"GTK 3's minimize, maximize and close",
       {held(button(306, 12, 34, 30), 4, bar), held(button(346, 12, 34, 30), 4, bar),
        held(button(386, 12, 34, 30), 4, bar)},
       true},
      {"a close button alone may have a better one deeper", {held(button(386, 12, 34, 30), 4, bar)}, false},
      {"buttons of other holders are not its siblings",
       {held(button(346, 12, 34, 30), 5, bar), held(button(386, 12, 34, 30), 4, bar)},
       false},
      {"a sibling in another row is not beside it",
       {held(button(346, 60, 34, 30), 4, bar), held(button(386, 12, 34, 30), 4, bar)},
       false},
      {"a browser's tabs, their close buttons side by side, far from the end",
       {held(button(150, 10, 16, 16), 9, bar), held(button(300, 10, 16, 16), 9, bar)},
       false},
      {"hidden copies far off screen are not beside it",
       {held(button(-2147483648.0, -2147483648.0, 1, 1), 4, bar), held(button(386, 12, 34, 30), 4, bar)},
       false},
      {"holders unknown", {button(346, 12, 34, 30), button(386, 12, 34, 30)}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(foundWindowControls(c.nodes, gtk3Window), c.expected) << c.what;
}

TEST(Gtk4Origin, IsPastTheShadowAndTheWindowsOwnBorder) {
  struct Case {
    const char* what;
    Size client;
    Rect windowNode;
    FrameExtents shadow;
    Point expected;
  } cases[] = {
      // Measured: a 420 × 260 X window whose window object is 410 × 250 (no compositor: no shadow).
      {"no shadow", {420, 260}, {{0, 0}, {410, 250}}, {}, {5, 5}},
      // Adwaita's shadow is deeper below than above.
      {"a shadow, deeper below", {466, 310}, {{0, 0}, {410, 250}}, {23, 23, 15, 35}, {28, 20}},
      {"a window object larger than its X window", {400, 240}, {{0, 0}, {410, 250}}, {}, {0, 0}},
  };
  for (const Case& c : cases) {
    const Point origin = gtk4Origin(c.client, c.windowNode, c.shadow);
    EXPECT_EQ(origin.x, c.expected.x) << c.what;
    EXPECT_EQ(origin.y, c.expected.y) << c.what;
  }
}

TEST(DrawnCloseButton, FollowsItsWindowsMoveAndItsRightEdgeOnAResize) {
  ManagedWindow window;
  window.frameRect = {{100, 50}, {430, 316}};
  const DrawnCloseButton drawn{{{386, 12}, {34, 30}}, 430};
  EXPECT_EQ(placeDrawnCloseButton(drawn, window), (Rect{{486, 62}, {34, 30}})) << "not placed yet: the frame";
  window.clientRect = {{300, 80}, {430, 316}};
  EXPECT_EQ(placeDrawnCloseButton(drawn, window), (Rect{{686, 92}, {34, 30}}));
  window.clientRect = {{300, 80}, {530, 400}};
  EXPECT_EQ(placeDrawnCloseButton(drawn, window), (Rect{{786, 92}, {34, 30}}));
  // A frame window with invisible borders around the client (metacity, mutter) moves nothing.
  window.frameRect = {{290, 60}, {550, 430}};
  EXPECT_EQ(placeDrawnCloseButton(drawn, window), (Rect{{786, 92}, {34, 30}}));
}

TEST(DrawsOwnTitleBar, WhenTheShadowIsPublishedOrTheDecorationsAreOff) {
  ManagedWindow window;
  EXPECT_FALSE(drawsOwnTitleBar(window));
  window.undecorated = true;
  EXPECT_TRUE(drawsOwnTitleBar(window));
  window.undecorated = false;
  window.gtkFrameExtents = FrameExtents{23, 23, 15, 31};
  EXPECT_TRUE(drawsOwnTitleBar(window));
}

}  // namespace
}  // namespace dowsel::platform::x11
