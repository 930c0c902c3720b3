// Where the backend puts a window's close button, from what the mirror holds: the manager's own button windows,
// the drawn geometry of a style, or nothing; always from the visible frame, never the frame window's reach.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/posix/temporary_folder.h"
#include "platform/x11/close_button.h"

namespace dowsel::platform::x11 {
namespace {

// A client at that place on the root, in a frame of those extents, whose frame window lies there.
ManagedWindow framedAt(const Rect& client, const FrameExtents& extents, const Rect& frameWindow) {
  ManagedWindow w;
  w.id = 1;
  w.frame = 2;
  w.clientRect = client;
  w.extents = extents;
  w.frameRect = frameWindow;
  return w;
}

// A client of 400 × 300 at (100, 120) on the root, framed with a 1-pixel border and a 20-pixel top, and a frame
// window exactly that size.
ManagedWindow framed() { return framedAt({{100, 120}, {400, 300}}, {1, 1, 20, 1}, {{99, 100}, {402, 321}}); }

// A button window, given on the root; the mirror holds it relative to the client.
TitleWindow button(const ManagedWindow& w, Rect onRoot, std::string name = {}) {
  return {Rect{{onRoot.origin.x - w.clientRect.origin.x, onRoot.origin.y - w.clientRect.origin.y}, onRoot.size},
          std::move(name)};
}

// What the engine tests: the answer grown by its 2-point margin.
std::optional<Rect> tested(const ManagedWindow& w, const FrameStyle& style) {
  const auto answer = closeButtonRect(w, style);
  if (!answer) return std::nullopt;
  return answer->insetBy(-2, -2);
}

TEST(X11CloseButton, TheManagersButtonWindowIsTheButtonTheEngineTests) {
  struct Case {
    const char* what;
    std::vector<Rect> windows;  // on the root
    std::vector<std::string> names;
    Rect expected;
  };
  const Rect close{{484, 103}, {12, 12}};
  const Case cases[] = {
      {"the outermost at the right end", {{{452, 103}, {12, 12}}, close, {{468, 103}, {12, 12}}}, {}, close},
      {"the one named Close, wherever it is", {{{480, 101}, {19, 18}}, {{452, 101}, {28, 18}}}, {"Maximize", "Close"},
       Rect{{452, 101}, {28, 18}}},
  };
  for (const Case& c : cases) {
    ManagedWindow w = framed();
    for (std::size_t i = 0; i < c.windows.size(); ++i) {
      w.titleWindows.push_back(button(w, c.windows[i], i < c.names.size() ? c.names[i] : ""));
    }
    EXPECT_EQ(tested(w, frameStyleFor("Openbox")), c.expected) << c.what;
  }
}

TEST(X11CloseButton, ButtonWindowsAwayFromTheEndAreNotTakenForIt) {
  ManagedWindow w = framed();
  w.titleWindows.push_back(button(w, Rect{{104, 103}, {12, 12}}));  // at the left end: a menu, an iconify
  w.titleWindows.push_back(button(w, Rect{{300, 103}, {12, 12}}));  // in the middle
  // Then the style's drawn square at the right end, as tall as the title bar (20 − 2 borders).
  EXPECT_EQ(tested(w, frameStyleFor("Unknown")), (Rect{{482, 101}, {18, 18}}));
}

TEST(X11CloseButton, TheLayoutSaysWhichEndAndHowManyButtonsLieBeyondIt) {
  ManagedWindow w = framed();
  const Rect icon{{102, 102}, {16, 16}}, close{{121, 103}, {12, 12}}, iconify{{468, 103}, {12, 12}},
      maximize{{484, 103}, {12, 12}};
  for (const Rect& r : {icon, close, iconify, maximize}) w.titleWindows.push_back(button(w, r));
  const struct {
    const char* layout;
    FrameStyle::Side side;
    int beyond;
    std::optional<Rect> expected;
  } cases[] = {
      {"NCLIM", FrameStyle::Side::left, 1, close},
      {"CNLIM: the outermost at the left", FrameStyle::Side::left, 0, icon},
      {"NLIMC: the outermost at the right", FrameStyle::Side::right, 0, maximize},
      {"NLIM", FrameStyle::Side::absent, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    FrameStyle style;
    style.closeSide = c.side;
    style.buttonsBeyondClose = c.beyond;
    EXPECT_EQ(tested(w, style), c.expected) << c.layout;
  }
}

// A window under a manager that draws a 37-pixel title bar and no side borders.
ManagedWindow drawnFramed(const Rect& frameWindow) {
  return framedAt({{100, 137}, {244, 134}}, {0, 0, 37, 0}, frameWindow);
}

// metacity's frame window reaches beyond what it draws: the button is measured from the client and the extents.
TEST(X11CloseButton, ADrawnButtonIsMeasuredFromTheVisibleFrameNotTheFrameWindow) {
  const ManagedWindow w = drawnFramed(Rect{{74, 77}, {296, 223}});  // 26 pixels left of the client, 60 above it
  EXPECT_EQ(w.visibleFrame(), (Rect{{100, 100}, {244, 171}}));
  // Its measures: 4 in from the right end, 4 below the top, 5 above the title bar's bottom.
  EXPECT_EQ(tested(w, frameStyleFor("Metacity")), (Rect{{312, 104}, {28, 28}}));
}

// Where the layout puts a drawn button: mirrored at the left end, further in by a button and the measured gap for
// each button beyond it; with no gap measured, or beyond the title bar, nowhere.
TEST(X11CloseButton, ADrawnButtonLiesWhereTheLayoutPutsIt) {
  const ManagedWindow w = drawnFramed(Rect{{100, 137}, {244, 134}});
  using Side = FrameStyle::Side;
  const struct {
    const char* manager;
    Side side;
    int beyond;
    std::optional<Rect> expected;
  } cases[] = {
      {"Metacity", Side::right, 0, Rect{{312, 104}, {28, 28}}},
      {"Metacity", Side::left, 0, Rect{{104, 104}, {28, 28}}},  // 4 in from the left end, as from the right
      {"Metacity", Side::right, 1, Rect{{278, 104}, {28, 28}}},  // a 28-pixel button and a 6-pixel gap further in
      {"Metacity", Side::left, 2, Rect{{172, 104}, {28, 28}}},
      {"Metacity", Side::left, 6, Rect{{308, 104}, {28, 28}}},  // the last that the title bar holds
      {"Metacity", Side::left, 7, std::nullopt},
      {"JWM", Side::right, 1, std::nullopt},  // no gap measured
  };
  for (const auto& c : cases) {
    FrameStyle style = frameStyleFor(c.manager);
    style.closeSide = c.side;
    style.buttonsBeyondClose = c.beyond;
    EXPECT_EQ(tested(w, style), c.expected) << c.manager << ", " << (c.side == Side::left ? "left" : "right") << ", "
                                            << c.beyond << " beyond";
  }
}

// blackbox and pekwm publish no extents: the frame window's reach beyond the client stands for them.
TEST(X11CloseButton, WithoutExtentsTheFrameWindowGivesTheEdges) {
  ManagedWindow w;
  w.id = 1;
  w.frame = 2;
  w.clientRect = Rect{{101, 123}, {244, 134}};
  w.frameRect = Rect{{100, 100}, {246, 167}};
  EXPECT_EQ(w.frameEdges(), (FrameExtents{1, 1, 23, 10}));
  w.titleWindows.push_back(button(w, Rect{{326, 103}, {17, 17}}));
  EXPECT_EQ(tested(w, frameStyleFor("Blackbox")), (Rect{{326, 103}, {17, 17}}));
}

TEST(X11CloseButton, WhereNothingShowsTheButtonItHasNoPlace) {
  ManagedWindow tiled = framed();
  ManagedWindow undecorated = framed();
  undecorated.undecorated = true;
  ManagedWindow unframed = framed();
  unframed.frame = unframed.id;
  unframed.extents.reset();
  ManagedWindow thinTop = framed();
  thinTop.extents = FrameExtents{1, 1, 3, 1};
  const struct {
    const char* what;
    const ManagedWindow& window;
    const char* manager;
  } cases[] = {
      {"a tiling manager's title bar", tiled, "i3"},
      {"a title bar whose button windows are not found yet", framed(), "Openbox"},
      {"no decorations asked for", undecorated, "Openbox"},
      {"no frame and no extents", unframed, "Openbox"},
      {"a top edge too thin for a title bar", thinTop, "Openbox"},
  };
  for (const auto& c : cases) EXPECT_FALSE(closeButtonRect(c.window, frameStyleFor(c.manager))) << c.what;
}

TEST(X11CloseButton, AButtonSmallerThanTheMarginIsAnsweredAtItsCentre) {
  ManagedWindow w = framed();
  w.titleWindows.push_back(button(w, Rect{{490, 106}, {3, 3}}));
  const auto answer = closeButtonRect(w, frameStyleFor("Openbox"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->size, (Size{0, 0}));
  EXPECT_EQ(answer->origin, (Point{491.5, 107.5}));
}

// marco's frames follow its theme: Debian's MATE default (Menta) sets the two ends apart, and its built-in frames,
// where no theme is installed, are smaller. Measured as the table in close_button.cpp says.
TEST(X11CloseButton, MarcosButtonFollowsItsTheme) {
  // Menta's frame: a 31-pixel title bar and 1-pixel borders.
  const ManagedWindow w = framedAt({{101, 131}, {400, 300}}, {1, 1, 31, 1}, {{100, 100}, {402, 332}});
  using Side = FrameStyle::Side;
  const struct {
    const char* theme;
    Side side;
    int beyond;
    Rect expected;
  } cases[] = {
      {"Menta", Side::right, 0, {{473, 101}, {28, 28}}},
      {"Menta", Side::left, 0, {{104, 101}, {28, 28}}},
      {"Menta", Side::right, 1, {{445, 101}, {28, 28}}},
      {"BlueMenta", Side::right, 0, {{473, 101}, {28, 28}}},
      {"", Side::right, 0, {{472, 101}, {27, 27}}},
      {"Another", Side::right, 0, {{472, 101}, {29, 29}}},  // unmeasured: a square as tall as the title bar
  };
  for (const auto& c : cases) {
    FrameStyle style = frameStyleFor("Metacity (Marco)", c.theme);
    style.closeSide = c.side;
    style.buttonsBeyondClose = c.beyond;
    EXPECT_EQ(tested(w, style), c.expected) << c.theme << " " << (c.side == Side::left ? "left" : "right");
  }
}

TEST(X11CloseButton, MarcosThemeIsTheSettingWhereAFolderHoldsIt) {
  const posix::TemporaryFolder user("dowsel-themes");
  const posix::TemporaryFolder system("dowsel-themes");
  std::filesystem::create_directories(system.path() + "/Menta/metacity-1");
  std::filesystem::create_directories(user.path() + "/Mine/metacity-1");
  std::filesystem::create_directories(system.path() + "/GtkOnly/gtk-3.0");
  const std::vector<std::string> folders{user.path(), system.path()};
  const struct {
    std::optional<std::string> setting;
    std::string expected;
  } cases[] = {
      {"Menta", "Menta"},   {"Mine", "Mine"},     {"Missing", ""}, {"GtkOnly", ""},
      {std::nullopt, ""},   {"", ""},             {"../Menta", ""}, {"..", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(metaFrameTheme(c.setting, folders), c.expected) << c.setting.value_or("none");
}

}  // namespace
}  // namespace dowsel::platform::x11
