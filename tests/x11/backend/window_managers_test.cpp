// Under each window manager Debian packages lightly, the backend's close button is the manager's own: a press on
// the centre or on any corner of the rectangle the engine tests (the backend's button grown by its 2-point
// margin) makes the manager ask the window to close, a press just beside it does not. Everything is derived from
// the frame the manager made; a manager that is not installed or cannot start here skips, saying so.
#include <gtest/gtest.h>

#include <cmath>

#include <cctype>
#include "press_outcome.h"
#include <string_view>
#include "real_desktop.h"
#include "test_client.h"
#include "window_managers.h"
#include "x11_truth.h"
#include "xtest_input.h"

namespace dowsel::testing::x11 {
namespace {

using namespace std::chrono_literals;
using platform::Point;
using platform::Rect;

struct Place {
  const char* what;
  double x, y;  // in the rectangle's width and height from its origin; the last pixel is 1 − 1 pixel
  bool inside;
};

// What the presses need: a window where they go, and the presses themselves.
class X11CloseButtonPresses : public X11Test {
 protected:
  // A window where the presses go, once the backend knows its close button: that button as the engine tests it.
  // framesLate: as the manager's (window_managers.h).
  std::pair<xcb_window_t, Rect> target(TestClient& app, xcb_window_t sentinel, RealDesktop& desktop,
                                       std::string_view manager, bool framesLate) {
    const xcb_window_t window = app.open(WindowKind::normal, "x=150 y=180 w=420 h=260 title=Target");
    X11Truth truth(connection(), session().root());
    if (framesLate) {
      EXPECT_TRUE(settleFrame(truth, app, sentinel, window)) << manager << " stopped answering";
    }
    // Once the backend's frame is the one the manager made, as the server has it.
    std::optional<Rect> button;
    EXPECT_TRUE(desktop.runUntil(
        [&] {
          const auto* managed = desktop.x11().mirror().find(window);
          button = desktop.closeButton(window);
          // A manager that publishes no extents (pekwm): the frame window is the visible frame.
          const auto frame = truth.frameExtents(window) ? truth.frameGeometry(window) : truth.frameWindowGeometry(window);
          return button && managed->visibleFrame() == frame;
        },
        3s))
        << manager << " showed no close button where the backend could find it";
    return {window, button ? button->insetBy(-2, -2) : Rect{}};
  }

  // The top-level window the server finds at that point of the root, shapes counted.
  xcb_window_t topLevelAt(const Point& at) {
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        connection(),
        xcb_translate_coordinates(connection(), session().root(), session().root(), static_cast<std::int16_t>(at.x),
                                  static_cast<std::int16_t>(at.y)),
        nullptr);
    const xcb_window_t child = reply != nullptr ? reply->child : XCB_NONE;
    std::free(reply);
    return child;
  }

  // Inside the rectangle, at its centre and each corner, the manager closes the window; just beside, it does not.
  void pressEveryPlace(std::string_view manager, bool framesLate = false,
                       Release release = Release::onceThePressIsTaken) {
    TestClient app(session(), {.linger = true, .keep = true});
    const xcb_window_t sentinel = app.open(WindowKind::normal, "x=800 y=650 w=200 h=120 title=Sentinel");
    RealDesktop desktop(session());
    X11Truth truth(connection(), session().root());
    XTestInput input(connection(), session().root());
    const Place places[] = {
        {"centre", 0.5, 0.5, true},     {"top left", 0, 0, true},      {"top right", 1, 0, true},
        {"bottom left", 0, 1, true},    {"bottom right", 1, 1, true},  {"left of it", -1, 0.5, false},
        {"right of it", 2, 0.5, false}, {"above it", 0.5, -1, false},  {"below it", 0.5, 2, false},
    };
    for (const Place& place : places) {
      // A window of its own for each press: one beside the button may have maximized or minimized the last.
      const auto [window, button] = target(app, sentinel, desktop, manager, framesLate);
      if (HasFailure()) return;
      const auto along = [](double start, double length, double fraction) {
        if (fraction < 0) return start - 1;
        if (fraction > 1) return start + length;
        return fraction == 1 ? start + length - 1 : start + std::floor(length * fraction);
      };
      const Point at{along(button.origin.x, button.size.width, place.x),
                     along(button.origin.y, button.size.height, place.y)};
      // A corner the frame's shape cuts off (a theme's rounded corner) is the window's behind, not the button's.
      const bool framed = topLevelAt(at) == truth.frameWindow(window);
      const auto closes = pressAsksToClose(input, truth, app, sentinel, window, at, {}, release);
      ASSERT_TRUE(closes) << manager << " stopped answering";
      EXPECT_EQ(*closes, place.inside && framed) << manager << ", " << place.what << ": " << at.x << "," << at.y
                                       << " of the button at " << button.origin.x << "," << button.origin.y << " "
                                       << button.size.width << "x" << button.size.height;
      app.close(window);
    }
  }
};

class X11ManagerCloseButton : public X11CloseButtonPresses, public ::testing::WithParamInterface<WindowManager> {
 protected:
  static Release releaseFor(const WindowManager& manager) {
    return manager.holdsThePress ? Release::withThePress : Release::onceThePressIsTaken;
  }
  X11Session::Options sessionOptions() const override {
    X11Session::Options options;
    options.manager = std::string(GetParam().name);
    return options;
  }
};

TEST_P(X11ManagerCloseButton, EveryCornerAndTheCentreCloseAndThePixelsBesideDoNot) {
  pressEveryPlace(GetParam().name, GetParam().framesLate, releaseFor(GetParam()));
}

// Where a manager closes on a press with Shift held, the escape modifier can work; where it does not, the docs say
// so and how to bind it. This holds them to what the managers do.
TEST_P(X11ManagerCloseButton, APressWithShiftHeldClosesOnlyWhereTheManagerBindsIt) {
  TestClient app(session(), {.linger = true, .keep = true});
  const xcb_window_t sentinel = app.open(WindowKind::normal, "x=800 y=650 w=200 h=120 title=Sentinel");
  RealDesktop desktop(session());
  X11Truth truth(connection(), session().root());
  XTestInput input(connection(), session().root());
  const auto [window, button] = target(app, sentinel, desktop, GetParam().name, GetParam().framesLate);
  if (HasFailure()) return;
  const auto closes = pressAsksToClose(input, truth, app, sentinel, window, RealDesktop::centre(button),
                                       {Modifier::shift}, releaseFor(GetParam()));
  ASSERT_TRUE(closes);
  EXPECT_EQ(*closes, GetParam().closesWithShift) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(, X11ManagerCloseButton, ::testing::ValuesIn(lightWindowManagers()),
                         [](const auto& info) { return std::string(info.param.name); });
// Those that make their buttons windows yet answer nothing while a press is held, when installed
// (scripts/measure-close-buttons.sh's install line).
INSTANTIATE_TEST_SUITE_P(Heavier, X11ManagerCloseButton,
                         ::testing::Values(*windowManagerNamed("wmaker"), *windowManagerNamed("pekwm")),
                         [](const auto& info) { return std::string(info.param.name); });

// A user's button layout, where the manager reads it: the close button first, at the left end, further in, or left
// out of the title bar. openbox's titleLayout in its rc.xml; GSettings' button-layout of metacity and marco, in a key
// file of the session's own, which the manager and the backend both read.
struct Layout {
  const char* manager;
  const char* layout;
  bool hasButton;
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.manager << " " << layout.layout; }

class X11ManagerLayout : public X11CloseButtonPresses, public ::testing::WithParamInterface<Layout> {
 protected:
  X11Session::Options sessionOptions() const override {
    X11Session::Options options;
    options.rcXml = X11Session::closeWithModifiersRcXml();
    const std::string from = "<titleLayout>NLIMC</titleLayout>";
    options.manager = GetParam().manager;
    if (options.manager != "openbox") {
      options.configFiles.push_back(*buttonLayoutFile(GetParam().manager, GetParam().layout));
      return options;
    }
    const auto at = options.rcXml.find(from);
    if (at != std::string::npos) {
      options.rcXml.replace(at, from.size(), std::string("<titleLayout>") + GetParam().layout + "</titleLayout>");
    }
    return options;
  }
};

TEST_P(X11ManagerLayout, TheCloseButtonIsWhereTheLayoutPutsItOrNowhere) {
  if (GetParam().hasButton) {
    pressEveryPlace(std::string(GetParam().manager) + ", layout " + GetParam().layout);
    return;
  }
  TestClient app(session(), {.linger = true});
  const xcb_window_t window = app.open(WindowKind::normal, "x=150 y=180 w=420 h=260 title=Target");
  RealDesktop desktop(session());
  ASSERT_TRUE(desktop.waitForWindow(window, 3s));
  EXPECT_FALSE(desktop.closeButton(window)) << "taken for the close button: another button at the right end";
}

INSTANTIATE_TEST_SUITE_P(, X11ManagerLayout,
                         ::testing::Values(Layout{"openbox", "CNLIM", true}, Layout{"openbox", "NCLIM", true},
                                           Layout{"openbox", "NLIM", false},
                                           Layout{"metacity", "close,minimize:", true},
                                           Layout{"metacity", "minimize,close:maximize", true},
                                           Layout{"metacity", "menu:minimize,maximize", false},
                                           Layout{"marco", "close:", true}, Layout{"marco", ":close,maximize", true}),
                         [](const auto& info) {
                           std::string name = std::string(info.param.manager) + "_";
                           for (const char c : std::string_view(info.param.layout)) {
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace dowsel::testing::x11
