// Where openbox's close button is, proved by real presses: the reference rectangle of openbox_geometry.h is
// where openbox draws the button, a press inside it makes openbox close the window, a press beside it does not,
// and so on for the keyboard and for presses with modifiers held.
#include "openbox_geometry.h"
#include "test_client.h"
#include "x11_session.h"
#include "x11_truth.h"
#include "xtest_input.h"

namespace dowsel::testing::x11 {
namespace {

using namespace std::chrono_literals;
using platform::Point;
using platform::Rect;

class X11CloseButtonTest : public X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    if (IsSkipped()) return;
    truth_ = std::make_unique<X11Truth>(connection(), session().root());
    input_ = std::make_unique<XTestInput>(connection(), session().root());
    auto theme = OpenboxTheme::installed();
    ASSERT_TRUE(theme) << "openbox is not installed";
    theme_ = *theme;
  }
  X11Truth& x() { return *truth_; }
  XTestInput& input() { return *input_; }

  // Opens a window and waits until openbox has framed it, and its frame is where it will stay.
  xcb_window_t openFramed(TestClient& app, WindowKind kind, const std::string& arguments) {
    xcb_window_t w = app.open(kind, arguments);
    x().watch(w);
    EXPECT_TRUE(x().waitUntil([&] { return x().isManaged(w) && x().frameExtents(w); }, 2s));
    return w;
  }
  std::optional<Rect> closeButton(xcb_window_t w) {
    auto frame = x().frameGeometry(w);
    auto extents = x().frameExtents(w);
    if (!frame || !extents) return std::nullopt;
    return openboxCloseButton(*frame, *extents, x().allowedActions(w), theme_);
  }
  // openbox's own windows inside the frame: one per button, among others.
  std::vector<Rect> frameChildren(xcb_window_t w) {
    std::vector<Rect> found;
    std::function<void(xcb_window_t)> walk = [&](xcb_window_t parent) {
      auto* tree = xcb_query_tree_reply(connection(), xcb_query_tree(connection(), parent), nullptr);
      if (!tree) return;
      for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_window_t child = xcb_query_tree_children(tree)[i];
        if (child == w) continue;
        auto* attributes =
            xcb_get_window_attributes_reply(connection(), xcb_get_window_attributes(connection(), child), nullptr);
        bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (!viewable) continue;
        if (auto g = x().clientGeometry(child)) found.push_back(*g);
        walk(child);
      }
      std::free(tree);
    };
    if (auto frame = x().frameWindow(w)) walk(*frame);
    return found;
  }
  // True when `line` came, false when a later fact (`sentinel`) came first: openbox handles presses in order and
  // the client reads its messages in order, so nothing of the first press can arrive after the second's.
  static bool cameBefore(TestClient& app, const std::string& line, const std::string& sentinel) {
    auto next = app.process().waitForLine(
        [&](std::string_view l) { return l.starts_with(line) || l.starts_with(sentinel); }, TestClient::timeout);
    return next && next->starts_with(line);
  }

  OpenboxTheme theme_;

 private:
  std::unique_ptr<X11Truth> truth_;
  std::unique_ptr<XTestInput> input_;
};

TEST_F(X11CloseButtonTest, TheInstalledThemeIsTheOneMeasured) {
  EXPECT_EQ(theme_.titleLayout, "NLIMC");
  EXPECT_EQ(theme_.borderWidth, 1);
  EXPECT_EQ(theme_.paddingX, 3);
  EXPECT_EQ(theme_.paddingY, 2);
}

struct PlaceCase {
  WindowKind kind;
  const char* arguments;
};
void PrintTo(const PlaceCase& c, std::ostream* out) { *out << name(c.kind) << " " << c.arguments; }

class X11CloseButtonPlaces : public X11CloseButtonTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(X11CloseButtonPlaces, OpenboxDrawsTheButtonWhereTheReferenceSaysAndAPressThereCloses) {
  TestClient app(session(), {.linger = true});
  openFramed(app, WindowKind::normal, "x=600 y=500");  // a dialog's owner, and a window not to hit
  xcb_window_t w = openFramed(app, GetParam().kind, GetParam().arguments);
  auto button = closeButton(w);
  ASSERT_TRUE(button);
  auto children = frameChildren(w);
  EXPECT_NE(std::find(children.begin(), children.end(), *button), children.end())
      << "no window of openbox's at " << button->origin.x << "," << button->origin.y << " " << button->size.width << "x"
      << button->size.height;

  input().click(button->origin);  // its top-left pixel
  EXPECT_TRUE(app.waitForLine("delete-request " + hex(w)));
  EXPECT_TRUE(x().waitUntil([&] { return !x().isManaged(w); }, 2s));
}

INSTANTIATE_TEST_SUITE_P(, X11CloseButtonPlaces,
                         ::testing::Values(PlaceCase{WindowKind::normal, "x=100 y=100 w=300 h=200"},
                                           PlaceCase{WindowKind::normal, "x=0 y=0 w=120 h=40"},
                                           PlaceCase{WindowKind::dialog, "x=200 y=150 w=260 h=120"},
                                           PlaceCase{WindowKind::utility, "x=50 y=400 w=180 h=300"}),
                         [](const auto& info) {
                           return std::string(name(info.param.kind)) + std::to_string(info.index);
                         });

TEST_F(X11CloseButtonTest, TheButtonsCornersCloseAndThePixelsAroundItDoNot) {
  TestClient app(session(), {.linger = true});
  xcb_window_t sentinel = openFramed(app, WindowKind::normal, "x=700 y=600 w=200 h=100");
  xcb_window_t w = openFramed(app, WindowKind::normal, "x=100 y=100 w=300 h=200");
  auto button = *closeButton(w);
  auto sentinelButton = *closeButton(sentinel);
  const double left = button.origin.x, top = button.origin.y;
  const double right = left + button.size.width - 1, bottom = top + button.size.height - 1;

  // Just outside, on each side: title bar, frame border, the maximize button's gap. None closes the window,
  // which the sentinel's close, pressed after them, shows.
  for (Point beside : {Point{left - 1, top}, Point{right + 1, top}, Point{left, top - 1}, Point{left, bottom + 1}}) {
    input().click(beside);
  }
  input().click(sentinelButton.origin);
  EXPECT_FALSE(cameBefore(app, "delete-request " + hex(w), "delete-request " + hex(sentinel)));

  // The opposite corner is inside.
  input().click(Point{right, bottom});
  EXPECT_TRUE(app.waitForLine("delete-request " + hex(w)));
}

TEST_F(X11CloseButtonTest, APressOnTheTitleBarBesideTheButtonDoesNotClose) {
  TestClient app(session(), {.linger = true});
  xcb_window_t sentinel = openFramed(app, WindowKind::normal, "x=700 y=600 w=200 h=100");
  xcb_window_t w = openFramed(app, WindowKind::normal, "x=100 y=100 w=300 h=200");
  auto button = *closeButton(w);
  auto frame = *x().frameGeometry(w);
  input().click(Point{frame.origin.x + frame.size.width / 2, button.origin.y + 2});  // the title
  input().click(Point{button.origin.x - 20, button.origin.y + 2});                   // the maximize button
  EXPECT_TRUE(x().waitUntil([&] { return x().isManaged(w); }, 0ms));
  input().click(closeButton(sentinel)->origin);
  EXPECT_FALSE(cameBefore(app, "delete-request " + hex(w), "delete-request " + hex(sentinel)));
}

TEST_F(X11CloseButtonTest, AWindowWithoutATitleBarHasNoButton) {
  TestClient app(session(), {.linger = true});
  xcb_window_t w = openFramed(app, WindowKind::untitled, "x=100 y=100 w=300 h=200");
  EXPECT_FALSE(closeButton(w));
}

TEST_F(X11CloseButtonTest, AfterAMoveAndAResizeTheButtonIsAtTheNewPlace) {
  TestClient app(session(), {.linger = true});
  xcb_window_t w = openFramed(app, WindowKind::normal, "x=100 y=100 w=300 h=200");
  auto before = *closeButton(w);
  auto client = *x().clientGeometry(w);
  x().requestMoveResize(w, Rect{{500, 300}, {420, 260}});
  ASSERT_TRUE(x().waitUntil([&] { return x().clientGeometry(w) == Rect{{500, 300}, {420, 260}}; }, 2s));
  auto after = *closeButton(w);
  EXPECT_NE(after, before);
  // As far from the client's top-right corner as before, however tall openbox draws the title (its font's).
  EXPECT_EQ(after.origin, (Point{before.origin.x + (500 + 420) - (client.origin.x + client.size.width),
                                 before.origin.y + 300 - client.origin.y}));
  auto children = frameChildren(w);
  EXPECT_NE(std::find(children.begin(), children.end(), after), children.end()) << "openbox's button went along";

  input().click(before.origin);  // where it was: the desktop now
  input().click(Point{after.origin.x + 6, after.origin.y + 6});
  EXPECT_TRUE(app.waitForLine("delete-request " + hex(w)));
}

TEST_F(X11CloseButtonTest, ADragOfTheTitleBarMovesTheWindowAndItsButton) {
  TestClient app(session(), {.linger = true});
  xcb_window_t w = openFramed(app, WindowKind::normal, "x=100 y=100 w=300 h=200");
  auto before = *x().clientGeometry(w);
  auto button = *closeButton(w);
  Point grab{before.origin.x + 60, button.origin.y + 4};
  input().pressButton(grab);
  // openbox starts the move at a motion past its drag threshold once it has taken the press, which nothing
  // shows; from then on the frame follows the pointer. So the pointer steps on until the frame follows, each
  // step waiting for the frame's ConfigureNotify a little while; then it goes where the window is to be.
  Point pointer = grab;
  bool following = false;
  for (int step = 0; step < 20 && !following; ++step) {
    pointer = Point{pointer.x + 10, pointer.y + 10};
    input().movePointer(pointer);
    following = x().waitUntil([&] { return x().clientGeometry(w)->origin != before.origin; }, 100ms);
  }
  ASSERT_TRUE(following);
  auto now = x().clientGeometry(w)->origin;
  Point offset{pointer.x - (now.x - before.origin.x), pointer.y - (now.y - before.origin.y)};  // the move's start
  input().movePointer(Point{offset.x + 200, offset.y + 150});
  EXPECT_TRUE(x().waitUntil(
      [&] {
        return x().clientGeometry(w)->origin == Point{before.origin.x + 200, before.origin.y + 150};
      },
      2s));
  input().releaseButton();
  auto moved = *closeButton(w);
  EXPECT_EQ(moved.origin, (Point{button.origin.x + 200, button.origin.y + 150}));
  // openbox's button went along. (No press here: openbox holds the pointer until it has handled the release,
  // which nothing shows, and a press in that time goes to its grab and is lost.)
  auto children = frameChildren(w);
  EXPECT_NE(std::find(children.begin(), children.end(), moved), children.end());
}

TEST_F(X11CloseButtonTest, AltF4ClosesTheActiveWindow) {
  TestClient app(session(), {.linger = true});
  xcb_window_t w = openFramed(app, WindowKind::normal, "x=100 y=100 w=300 h=200");
  x().requestActivate(w);
  ASSERT_TRUE(x().waitUntil([&] { return x().activeWindow() == w; }, 2s));
  input().pressKeys({"Alt_L", "F4"});
  EXPECT_TRUE(app.waitForLine("delete-request " + hex(w)));
  EXPECT_TRUE(x().waitUntil([&] { return !x().isManaged(w); }, 2s));
}

// Under openbox's own bindings a press on the close button closes only without modifiers.
TEST_F(X11CloseButtonTest, ByDefaultAPressWithShiftHeldDoesNotClose) {
  TestClient app(session(), {.linger = true});
  xcb_window_t sentinel = openFramed(app, WindowKind::normal, "x=700 y=600 w=200 h=100");
  xcb_window_t w = openFramed(app, WindowKind::normal, "x=100 y=100 w=300 h=200");
  input().click(closeButton(w)->origin, {Modifier::shift});
  input().click(closeButton(sentinel)->origin);
  EXPECT_FALSE(cameBefore(app, "delete-request " + hex(w), "delete-request " + hex(sentinel)));
}

class X11CloseWithModifiers : public X11CloseButtonTest, public ::testing::WithParamInterface<Modifier> {
 protected:
  X11Session::Options sessionOptions() const override {
    X11Session::Options options;
    options.rcXml = X11Session::closeWithModifiersRcXml();
    return options;
  }
};

TEST_P(X11CloseWithModifiers, TheTestsRcXmlClosesWithTheModifierHeld) {
  TestClient app(session(), {.linger = true});
  xcb_window_t w = openFramed(app, WindowKind::normal, "x=100 y=100 w=300 h=200");
  input().click(closeButton(w)->origin, {GetParam()});
  EXPECT_TRUE(app.waitForLine("delete-request " + hex(w)));
  EXPECT_TRUE(x().waitUntil([&] { return !x().isManaged(w); }, 2s));
}

INSTANTIATE_TEST_SUITE_P(, X11CloseWithModifiers,
                         ::testing::Values(Modifier::shift, Modifier::alt, Modifier::control, Modifier::super),
                         [](const auto& info) { return std::string(name(info.param)); });

TEST_F(X11CloseButtonTest, WithTheTestsRcXmlAnAltDragOnTheTitleStillMovesNothing) {
  // Alt-drag moved to Super+Alt: an Alt press on the title is an ordinary press.
  EXPECT_NE(X11Session::closeWithModifiersRcXml().find("button=\"W-A-Left\" action=\"Drag\""), std::string::npos);
  EXPECT_EQ(X11Session::closeWithModifiersRcXml().find("button=\"A-Left\" action=\"Drag\""), std::string::npos);
}

}  // namespace
}  // namespace dowsel::testing::x11
