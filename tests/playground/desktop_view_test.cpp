/*
 * Tests the widget that shows the simulated desktop and turns mouse input on it into global clicks
 * and window changes. A Stage joins a session, its desktop, the sample apps and the view; tests
 * send Qt events in widget pixels and read the outcome from the desktop in points of a 1920 by
 * 1080 screen. Clicks are collected through delivered(), which first runs the desktop's due work,
 * while an app's answer to a red dot also needs simulated time to pass. Raising, dragging and
 * closing by key show straight after the event.
 */
#include "ui/playground/desktop_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "sim_session.h"

namespace dowsel::playground {
namespace {

using platform::Event;
using platform::ModifierFlags;
using platform::sim::Desktop;
namespace modifier = platform::modifier;

// A view of a desktop with two apps; every global left mouse-down is recorded.
struct Stage {
  explicit Stage(QSize size) {
    for (ProcessId pid : {501, 502}) {
      platform::sim::AppSpec app;
      app.pid = pid;
      app.name = "App" + std::to_string(pid);
      desktop.addApplication(app);
    }
    desktop.platform().events->addGlobalMonitorForEventsMatchingMask(
        platform::leftMouseDownMask, [this](const Event& event) { clicks.push_back(event); });
    view.resize(size);
  }

  void open(const std::string& id, ProcessId pid, Rect frame) {
    desktop.openWindow(simtest::windowSpec(id, pid, id, frame));
  }

  void mouse(QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The state after the event, as Qt reports it. A move counts the left button as held even when
    // sent after a release, so the event alone doesn't tell the view that a drag is over.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, view.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      modifiers);
    QApplication::sendEvent(&view, &event);
  }
  void press(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    mouse(QEvent::MouseButtonPress, at, modifiers);
    mouse(QEvent::MouseButtonRelease, at, modifiers);
  }

  // The global mouse-downs delivered so far.
  std::vector<Event> delivered() {
    // Runs only what is due now, without advancing time. The list is not cleared, so counts add up
    // over a test.
    desktop.runDue();
    return clicks;
  }

  std::string stacking() const {
    std::string text;
    for (const auto& window : desktop.snapshot().windows) text += window.id + " ";
    return text;
  }

  // Built in this order and destroyed in reverse: the view uses apps and desktop, and the desktop
  // comes from the session.
  simtest::SimSession session;
  Desktop& desktop = session.desktop();
  SampleApps apps{desktop};
  DesktopView view{desktop, apps};
  std::vector<Event> clicks;
};

// The event's own location counts from the bottom of the 1080-point display.
Point accessibilityPoint(const Event& event) { return {event.locationInScreen.x, 1080 - event.locationInScreen.y}; }

TEST(DesktopView, APressOnARedDotIsAGlobalMouseDownThereWithTheKeysHeldThenTheWindowCloses) {
  // The window at (101, 100): its close button's centre is (116, 114).
  const struct {
    // The screen keeps its shape and is centred. At 1000 by 540 the scale is 540 / 1080 = 0.5, the
    // picture is 960 wide and 20 pixels are left on each side, so x = 116 × 0.5 + 20 = 78. At 960
    // by 700 there are 80 pixels above it, so y = 114 × 0.5 + 80 = 137.
    QSize size;
    QPointF centre;  // where the widget shows the close button's centre
    // Qt on the Mac calls the Command key Control and the Control key Meta, so these two cross
    // over in the flags.
    Qt::KeyboardModifiers held;
    ModifierFlags flags;
  } cases[] = {
      {{1920, 1080}, {116, 114}, Qt::NoModifier, 0},
      {{960, 540}, {58, 57}, Qt::ShiftModifier, modifier::shift},
      {{480, 270}, {29, 28.5}, Qt::AltModifier, modifier::option},
      {{1000, 540}, {78, 57}, Qt::ControlModifier, modifier::command},  // wider: bars left and right
      {{960, 700}, {58, 137}, Qt::MetaModifier, modifier::control},     // taller: bars above and below
      {{960, 540}, {58, 57}, Qt::ShiftModifier | Qt::AltModifier, modifier::shift | modifier::option},
  };
  for (const auto& c : cases) {
    Stage stage(c.size);
    stage.open("w", 501, {{101, 100}, {400, 300}});
    stage.open("front", 502, {{600, 100}, {400, 300}});
    stage.desktop.setFrontmost(502);
    // Starts false, so the check below also fails if this monitor is not called.
    bool openWhenSeen = false;
    stage.desktop.platform().events->addGlobalMonitorForEventsMatchingMask(
        platform::leftMouseDownMask, [&](const Event&) { openWhenSeen = stage.desktop.hasWindow("w"); });
    stage.press(c.centre, c.held);
    // Comes before any time passes: the window has to be open while the monitors run, and the
    // stacking check still lists it.
    const auto clicks = stage.delivered();
    ASSERT_EQ(clicks.size(), 1u) << c.size.width();
    EXPECT_EQ(accessibilityPoint(clicks[0]), (Point{116, 114})) << c.size.width();
    EXPECT_EQ(clicks[0].modifierFlags, c.flags) << c.size.width();
    EXPECT_TRUE(openWhenSeen) << "Dowsel sees the click before the app reacts";
    EXPECT_EQ(stage.stacking(), "front w ") << "a red dot does not raise its window";
    stage.session.advance(0.1);
    EXPECT_FALSE(stage.desktop.hasWindow("w")) << c.size.width();
  }
}

// The picture starts at x = 20 here, so a press at x = 10 gives not even a click. The disabled dot
// does give one, but its window outlasts a full second, ten times the delay after which a normal
// one has closed.
TEST(DesktopView, PressesOutsideTheScreenOrOnADisabledDotDoNothingMore) {
  Stage stage({1000, 540});
  platform::sim::WindowSpec locked = simtest::windowSpec("locked", 501, "Locked", Rect{{101, 100}, {400, 300}});
  locked.closeButton = platform::sim::CloseButtonKind::disabled;
  stage.desktop.openWindow(locked);
  stage.press({10, 57});  // the bar left of the screen
  EXPECT_TRUE(stage.delivered().empty());
  stage.press({78, 57});
  EXPECT_EQ(stage.delivered().size(), 1u);
  stage.session.advance(1);
  EXPECT_TRUE(stage.desktop.hasWindow("locked"));
}

TEST(DesktopView, APressInAWindowRaisesItAndAPressOnTheDesktopIsOnlyAClick) {
  Stage stage({960, 540});
  stage.open("a", 501, {{100, 100}, {400, 300}});
  stage.open("b", 502, {{300, 200}, {400, 300}});
  stage.press({100, 100});  // (200, 200): a's body, beside b
  EXPECT_EQ(stage.stacking(), "a b ");
  EXPECT_EQ(stage.desktop.snapshot().frontmost, 501);
  // Screen point (1600, 800), beyond both windows: a ends at (500, 400) and b at (700, 500).
  stage.press({800, 400});
  EXPECT_EQ(stage.stacking(), "a b ");
  EXPECT_EQ(stage.desktop.snapshot().frontmost, 501);
  const auto clicks = stage.delivered();
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(accessibilityPoint(clicks[1]), (Point{1600, 800}));
}

TEST(DesktopView, DraggingATitleBarMovesTheWindowBelowTheMenuBar) {
  Stage stage({960, 540});
  stage.open("a", 501, {{101, 100}, {400, 300}});
  stage.open("b", 502, {{600, 100}, {400, 300}});
  // The pointer takes hold 199 points right of the window's origin and 12 below it; the drag keeps
  // that offset.
  stage.mouse(QEvent::MouseButtonPress, {150, 56});  // (300, 112) on a's title bar
  EXPECT_EQ(stage.stacking(), "a b ") << "the press raised it";
  // Screen point (400, 212.5) less the offset is (201, 200.5), and y rounds to 201.
  stage.mouse(QEvent::MouseMove, {200, 106.25});
  EXPECT_EQ(stage.desktop.windowFrame("a")->origin, (Point{201, 201})) << "whole points";
  EXPECT_EQ(stage.desktop.closeButtonFrame("a")->origin, (Point{209, 207}));
  // Screen point (200, 0) would put the origin at (1, -12), but y stops at 24, under the menu bar.
  stage.mouse(QEvent::MouseMove, {100, 0});
  EXPECT_EQ(stage.desktop.windowFrame("a")->origin, (Point{1, 24}));
  stage.mouse(QEvent::MouseButtonRelease, {100, 0});
  // This move still reports the left button as held, so it is the release that ended the drag.
  stage.mouse(QEvent::MouseMove, {300, 300});
  EXPECT_EQ(stage.desktop.windowFrame("a")->origin, (Point{1, 24})) << "the drag ended";
  EXPECT_EQ(stage.delivered().size(), 1u) << "one press, one mouse-down";
}

TEST(DesktopView, CommandWClosesTheFrontWindowWithoutAClick) {
  Stage stage({960, 540});
  stage.open("a1", 501, {{100, 100}, {400, 300}});
  stage.open("a2", 501, {{150, 150}, {400, 300}});
  stage.open("b1", 502, {{300, 200}, {400, 300}});
  // Brings both windows of 501 over b1, which was opened last: the order is now a2, a1, b1.
  stage.desktop.setFrontmost(501);
  // A window shortcut fires only in the active window, so the view is shown and activated before
  // the key is sent.
  stage.view.show();
  QApplication::setActiveWindow(&stage.view);
  QTest::keyClick(&stage.view, Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(stage.stacking(), "a1 b1 ");
  stage.view.closeWindowAction().trigger();
  EXPECT_EQ(stage.stacking(), "b1 ");
  stage.view.closeWindowAction().trigger();
  EXPECT_EQ(stage.stacking(), "b1 ") << "the frontmost app has no window left";
  EXPECT_TRUE(stage.delivered().empty());
}

TEST(DesktopView, DowselsItemOpensItsMenuUnseenByGlobalMonitors) {
  Stage stage({960, 540});
  QSignalSpy opened(&stage.view, &DesktopView::openDowselMenu);
  stage.press({945, 6});  // (1890, 12)
  EXPECT_EQ(opened.count(), 0) << "no item yet";
  EXPECT_EQ(stage.delivered().size(), 1u);
  // Even with false this puts the item in the menu bar: the same press now emits the signal and
  // adds no global click.
  stage.view.setDowselActive(false);
  stage.press({945, 6});
  ASSERT_EQ(opened.count(), 1);
  // At half size y = 12 is 24 screen points, and x = 938 lies left of the press at 945, so the
  // menu hangs from the item and not from the pointer.
  EXPECT_EQ(opened.at(0).at(0).toPoint(), stage.view.mapToGlobal(QPoint(938, 12))) << "the menu opens under the item";
  EXPECT_EQ(stage.delivered().size(), 1u);
}

// The frontmost app's name opens its menu; while that app is Dowsel (its settings window is open), the menu is
// the program's main menu, which the view does not know: it asks for it.
TEST(DesktopView, DowselsNameInTheMenuBarOpensTheProgramsMainMenu) {
  Stage stage({1920, 1080});
  QSignalSpy mainMenu(&stage.view, &DesktopView::openDowselMainMenu);
  // The rectangle takes no app, so one point serves both presses; at 1920 by 1080 it needs no
  // scaling to widget pixels.
  const Rect name = appMenuRect();
  const QPointF onName{name.origin.x + 10, name.origin.y + 10};
  stage.desktop.setFrontmost(501);
  stage.view.refresh();
  stage.press(onName);
  EXPECT_EQ(mainMenu.count(), 0);

  stage.desktop.setOwnActivationPolicy(platform::ActivationPolicy::regular);
  stage.desktop.setFrontmost(Desktop::ownPID);
  stage.view.refresh();
  stage.press(onName);
  ASSERT_EQ(mainMenu.count(), 1);
  EXPECT_EQ(mainMenu.at(0).at(0).toPoint(),
            stage.view.mapToGlobal(QPoint(static_cast<int>(name.origin.x), static_cast<int>(name.size.height))));
}

TEST(DesktopView, ADockIconActivatesItsApp) {
  Stage stage({1920, 1080});
  stage.open("a1", 501, {{100, 100}, {400, 300}});
  stage.open("b1", 502, {{300, 200}, {400, 300}});
  stage.open("a2", 501, {{500, 300}, {400, 300}});
  // The second of two icons, 502. The windows stood a2, b1, a1 before the press; only b1 moves,
  // and those of 501 keep their order.
  const Rect icon = dockIconRect(2, 1);
  stage.press({icon.origin.x + 5, icon.origin.y + 5});
  EXPECT_EQ(stage.desktop.snapshot().frontmost, 502);
  EXPECT_EQ(stage.stacking(), "b1 a2 a1 ");
  EXPECT_EQ(stage.delivered().size(), 1u);
}

TEST(DesktopView, ARefreshSeesWhatChangedBehindItsBack) {
  Stage stage({960, 540});
  stage.view.refresh();  // the apps the stage launched
  QSignalSpy changed(&stage.view, &DesktopView::desktopChanged);
  stage.view.refresh();
  EXPECT_EQ(changed.count(), 0);
  stage.open("a", 501, {{100, 100}, {400, 300}});
  stage.view.refresh();
  stage.view.refresh();
  EXPECT_EQ(changed.count(), 1);
}

// What the dot at the close button's centre looks like for each kind of button.
TEST(DesktopView, TheRedDotIsGreyWhenDisabledAndAbsentWithoutAButton) {
  using Kind = platform::sim::CloseButtonKind;
  const struct {
    Kind kind;
    const char* looks;
  } cases[] = {{Kind::normal, "red"}, {Kind::noFrame, "red"}, {Kind::disabled, "grey"}, {Kind::none, "title bar"}};
  for (const auto& c : cases) {
    Stage stage({960, 540});
    platform::sim::WindowSpec window = simtest::windowSpec("w", 501, "W", Rect{{100, 100}, {400, 300}});
    window.closeButton = c.kind;
    stage.desktop.openWindow(window);
    stage.view.refresh();
    const QColor dot = stage.view.grab().toImage().pixelColor(57, 57);  // (115, 114) at half size
    // Red needs little green, which tells it from the light title bar. A grey of 200 in each
    // channel gives "grey", one of 230 "title bar".
    const char* looks = dot.red() > 200 && dot.green() < 140   ? "red"
                        : dot.red() > 180 && dot.red() < 215   ? "grey"
                        : dot.red() > 215 && dot.green() > 215 ? "title bar"
                                                               : "other";
    EXPECT_STREQ(looks, c.looks) << static_cast<int>(c.kind) << ": " << dot.name().toStdString();
  }
}

}  // namespace
}  // namespace dowsel::playground
