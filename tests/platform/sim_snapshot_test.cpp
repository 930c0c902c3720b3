/*
 * Checks that the desktop's snapshot describes what is on screen: the running apps, the frontmost
 * one, and the windows from front to back with their frames, close buttons and sheets. Tests build
 * a small scene through the desktop, then compare whole snapshot entries or a short text of the
 * stacking order. A snapshot is a value, so one taken before a change can be compared with one
 * taken after it, which is how the last test pairs each change with its announcement.
 */
#include <functional>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace dowsel::platform::sim::testing {
namespace {

class SimSnapshotTest : public SimTest {
 protected:
  // "id:pid" per window, front to back.
  std::string stacking() const {
    std::string text;
    for (const DesktopSnapshot::Window& w : desktop.snapshot().windows)
      text += w.id + ":" + std::to_string(w.pid) + " ";
    // Each entry ends in a space, the last one too, so expected strings need the trailing space.
    return text;
  }
};

TEST_F(SimSnapshotTest, AppsInTheWorkspacesOrderWithTheirStateOwnFirst) {
  desktop.addApplication(appSpec(502, "B"));
  AppSpec hung = appSpec(501, "A");
  hung.policy = ActivationPolicy::accessory;
  hung.hung = true;
  desktop.addApplication(hung);
  desktop.addApplication(appSpec(503, "C"));
  desktop.quitApplication(503);
  desktop.setHung(502, true);
  desktop.setHung(501, false);
  desktop.setOwnActivationPolicy(ActivationPolicy::regular);
  desktop.setFrontmost(502);

  const DesktopSnapshot snapshot = desktop.snapshot();
  // 502 comes before 501 because it was launched first; pids do not decide the order. 503 has quit
  // and is left out. Hung shows the latest setting, which here reverses how both apps started.
  const std::vector<DesktopSnapshot::App> expected = {
      {77, "app.dowsel.Dowsel", "Dowsel", ActivationPolicy::regular, false},
      {502, "com.example.B", "B", ActivationPolicy::regular, true},
      {501, "com.example.A", "A", ActivationPolicy::accessory, false},
  };
  EXPECT_EQ(snapshot.apps, expected);
  EXPECT_EQ(snapshot.frontmost, 502);
}

TEST_F(SimSnapshotTest, WindowsFrontToBackWithWhatTheyShow) {
  desktop.addApplication(appSpec(501, "A"));
  desktop.addApplication(appSpec(502, "B"));
  desktop.openWindow({.id = "a1", .pid = 501, .title = "Report", .frame = Rect{{10, 40}, {300, 200}}});
  WindowSpec dialog = windowSpec("d1", 502);
  dialog.title = "Save?";
  dialog.subrole = "AXDialog";
  dialog.closeButton = CloseButtonKind::disabled;
  desktop.openWindow(dialog);
  WindowSpec bare = windowSpec("a2", 501);
  bare.title = "";
  bare.subrole = std::nullopt;
  bare.silent = true;
  desktop.openWindow(bare);
  desktop.addSheet("a1");
  desktop.moveWindow("a1", {20, 50});

  const DesktopSnapshot snapshot = desktop.snapshot();
  ASSERT_EQ(snapshot.windows.size(), 3u);
  // Default frames move by 30 points per window opened: d1, the second, is at 130 and this one,
  // the third, at 160, so a1 used up a place although it brought its own frame. The close button
  // sits 8 right of and 6 below the window's corner: 160 + 8 = 168 and 160 + 6 = 166. Being silent
  // does not keep the window out of the snapshot.
  EXPECT_EQ(snapshot.windows[0], (DesktopSnapshot::Window{"a2", 501, "", Rect{{160, 160}, {800, 600}}, std::nullopt,
                                                          CloseButtonKind::normal, Rect{{168, 166}, {14, 16}}, 0}))
      << "the third default frame of the session";
  EXPECT_EQ(snapshot.windows[1], (DesktopSnapshot::Window{"d1", 502, "Save?", Rect{{130, 130}, {800, 600}}, "AXDialog",
                                                          CloseButtonKind::disabled, Rect{{138, 136}, {14, 16}}, 0}));
  // Moving a1 kept its size and carried the close button along, from (20, 50) to (28, 56). Neither
  // the move nor the sheet raised it, so it is still at the back.
  EXPECT_EQ(snapshot.windows[2],
            (DesktopSnapshot::Window{"a1", 501, "Report", Rect{{20, 50}, {300, 200}}, "AXStandardWindow",
                                     CloseButtonKind::normal, Rect{{28, 56}, {14, 16}}, 1}));
}

TEST_F(SimSnapshotTest, StackingFollowsRaisesActivationsClosesAndQuits) {
  desktop.addApplication(appSpec(501, "A"));
  desktop.addApplication(appSpec(502, "B"));
  // Each window opens in front of the others, so the stacking reads in reverse order of opening.
  for (const char* id : {"a1", "b1", "a2", "b2"}) desktop.openWindow(windowSpec(id, id[0] == 'a' ? 501 : 502));
  EXPECT_EQ(stacking(), "b2:502 a2:501 b1:502 a1:501 ");
  // Raising lifts this one window; b2, of the same app, stays where it was.
  desktop.raiseWindow("b1");
  EXPECT_EQ(stacking(), "b1:502 b2:502 a2:501 a1:501 ");
  // Activating an app lifts all its windows above the rest and keeps their order among themselves,
  // so a2 stays ahead of a1.
  desktop.setFrontmost(501);
  EXPECT_EQ(stacking(), "a2:501 a1:501 b1:502 b2:502 ");
  desktop.closeWindow("a2");
  desktop.addSheet("a1");
  desktop.removeSheet("a1");
  EXPECT_EQ(desktop.snapshot().windows.front().sheets, 0);
  desktop.quitApplication(502);
  EXPECT_EQ(stacking(), "a1:501 ");
}

TEST_F(SimSnapshotTest, InjectedAnswersDoNotChangeWhatIsOnScreen) {
  desktop.addApplication(appSpec(501, "A"));
  desktop.openWindow(windowSpec("a1", 501));
  // Changes what a program gets when it reads the title, not the window, which still has the title
  // from windowSpec.
  desktop.overrideAttribute({Target::Kind::window, "a1", 0}, "AXTitle",
                            {AttributeOverride::Kind::value, axerror::success, std::string("Other")});
  EXPECT_EQ(desktop.snapshot().windows.at(0).title, "Untitled");
}

// Whoever draws the desktop hears of each change the snapshot shows, whoever makes it: the user, an app, the
// program, or an app's own exit.
TEST_F(SimSnapshotTest, EveryChangeOfWhatIsOnScreenIsAnnounced) {
  desktop.addApplication(appSpec(501, "A"));
  desktop.addApplication(appSpec(502, "B"));
  desktop.openWindow(windowSpec("a1", 501));
  desktop.openWindow(windowSpec("b1", 502));
  // The order matters, since each step must really change the snapshot left by the one before.
  // Opening a2 puts it in front, which gives raising a1 an effect, and the program's switch to
  // accessory is a change just because the step before it set regular.
  const struct {
    const char* change;
    std::function<void()> make;
  } changes[] = {
      {"launch", [&] { desktop.addApplication(appSpec(503, "C")); }},
      {"window", [&] { desktop.openWindow(windowSpec("a2", 501)); }},
      {"raise", [&] { desktop.raiseWindow("a1"); }},
      {"move",
       [&] {
         desktop.moveWindow("a1", {300, 300});
       }},
      {"resize",
       [&] {
         desktop.resizeWindow("a1", {400, 300});
       }},
      {"sheet", [&] { desktop.addSheet("a1"); }},
      {"unsheet", [&] { desktop.removeSheet("a1"); }},
      {"close", [&] { desktop.closeWindow("a2"); }},
      {"activation", [&] { desktop.setFrontmost(502); }},
      {"hang", [&] { desktop.setHung(502, true); }},
      {"own policy", [&] { desktop.setOwnActivationPolicy(ActivationPolicy::regular); }},
      {"the program's policy",
       [&] { desktop.platform().application->setActivationPolicy(ActivationPolicy::accessory); }},
      {"quit", [&] { desktop.quitApplication(502); }},
  };
  int heard = 0;
  desktop.onChange([&heard] { ++heard; });
  for (const auto& change : changes) {
    const DesktopSnapshot before = desktop.snapshot();
    // Cleared for each step, so that an announcement from an earlier one cannot stand in for a
    // missing one.
    heard = 0;
    change.make();
    EXPECT_NE(desktop.snapshot(), before) << change.change;
    // One change may be announced more than once; what counts is that it does not go unheard.
    EXPECT_GE(heard, 1) << change.change;
  }
}

}  // namespace
}  // namespace dowsel::platform::sim::testing
