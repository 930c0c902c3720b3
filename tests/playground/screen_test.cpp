/*
 * Tests the functions that work out, from a snapshot of the desktop alone, what a point on the
 * screen hits, which apps the dock holds and which window Command-W closes. Most tests use one
 * hand-made scene, in which the order of the windows is front to back, and change its frontmost
 * app or a policy. One test uses a real simulated desktop instead, to check that the close button
 * in a snapshot is where the model has it.
 */
#include "ui/playground/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "sim_session.h"

namespace dowsel::playground {
namespace {

using platform::ActivationPolicy;
using platform::sim::CloseButtonKind;
using platform::sim::Desktop;

DesktopSnapshot::Window window(std::string id, ProcessId pid, Rect frame,
                               CloseButtonKind closeButton = CloseButtonKind::normal, int sheets = 0) {
  // For a window at (300, 200) the button runs from (308, 206) up to, but not including, (322,
  // 222).
  const Rect closeButtonFrame{{frame.origin.x + 8, frame.origin.y + 6}, {14, 16}};  // where the model puts it
  return {std::move(id), pid, "T", frame, "AXStandardWindow", closeButton, closeButtonFrame, sheets};
}

// Puts the kind of hit and the pid or window it names into one string, so that a failed case shows
// both.
std::string describe(const Hit& hit) {
  switch (hit.kind) {
    case Hit::Kind::nothing:
      return "nothing";
    case Hit::Kind::menuBar:
      return "menu bar";
    case Hit::Kind::appMenu:
      return "app menu";
    case Hit::Kind::dowselItem:
      return "Dowsel";
    case Hit::Kind::dock:
      return "dock";
    case Hit::Kind::dockIcon:
      return "dock " + std::to_string(hit.pid);
    case Hit::Kind::closeButton:
      return "close " + hit.windowID;
    case Hit::Kind::sheetButton:
      return std::string(sheetButtonTitle(hit.sheetButton)) + " " + hit.windowID;
    case Hit::Kind::titleBar:
      return "title " + hit.windowID;
    case Hit::Kind::window:
      return "window " + hit.windowID;
  }
  return "?";
}

// Front to back: a over b, both over c, which has a sheet; d has no close button.
DesktopSnapshot scene() {
  DesktopSnapshot snapshot;
  // Two apps are regular, 501 and 503. B is an accessory without windows, for the dock and
  // Command-W tests.
  snapshot.apps = {{Desktop::ownPID, "app.dowsel.Dowsel", "Dowsel", ActivationPolicy::accessory, false},
                   {501, "com.example.A", "A", ActivationPolicy::regular, false},
                   {502, "com.example.B", "B", ActivationPolicy::accessory, false},
                   {503, "com.example.C", "C", ActivationPolicy::regular, false}};
  // a and b overlap and belong to different apps, so tests can tell the front window of all from
  // the front window of one app.
  snapshot.windows = {window("a", 501, {{300, 200}, {400, 300}}), window("b", 503, {{250, 150}, {400, 300}}),
                      window("c", 501, {{900, 100}, {600, 500}}, CloseButtonKind::normal, 1),
                      window("d", 503, {{100, 600}, {300, 200}}, CloseButtonKind::none)};
  snapshot.frontmost = 501;
  return snapshot;
}

TEST(PlaygroundScreen, WhatAPressLandsOnWhatIsInFrontWinning) {
  const DesktopSnapshot snapshot = scene();
  // Two icons, for the two regular apps in the scene; with another count the rectangle would not
  // match the one hitTest uses.
  const Rect dock = dockRect(2);
  const Rect sheet = sheetRect({{900, 100}, {600, 500}});
  const struct {
    // a's top edge is at y = 200: y = 222 is just below the button but still title bar, and y =
    // 228 is already the body. c's red dot is reported even though c has a sheet; what the press
    // then does is not decided here.
    Point at;
    const char* hit;
  } cases[] = {
      {{308, 206}, "close a"},
      {{321.9, 221.9}, "close a"},
      {{322, 214}, "title a"},  // the close button's maximum edges are outside it
      {{307.9, 214}, "title a"},
      {{315, 222}, "title a"},
      {{315, 228}, "window a"},
      {{258, 156}, "close b"},
      {{310, 200}, "title a"},  // a's title bar over b's body
      {{260, 400}, "window b"},
      {{908, 106}, "close c"},
      {{sheet.origin.x + 20, sheet.origin.y + 100}, "Don't Save c"},
      {{sheet.origin.x + sheet.size.width - 20, sheet.origin.y + 100}, "Save c"},
      {{sheet.origin.x + sheet.size.width - 150, sheet.origin.y + 100}, "Cancel c"},
      {{sheet.origin.x + 200, sheet.origin.y + 20}, "window c"},
      {{108, 606}, "title d"},  // no button to press
      {{1600, 500}, "nothing"},
      {{-1, 500}, "nothing"},
      {{1920, 500}, "nothing"},
      {{40, 10}, "app menu"},
      {{1000, 10}, "menu bar"},
      {{1890, 10}, "Dowsel"},
      {{dock.origin.x + 10, dock.origin.y + 20}, "dock 501"},
      {{dock.origin.x + dock.size.width - 10, dock.origin.y + 20}, "dock 503"},
      {{dock.origin.x + 2, dock.origin.y + 2}, "dock"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(hitTest(snapshot, c.at, true)), c.hit) << c.at.x << "," << c.at.y;
  }
  // The last argument says whether Dowsel's item is in the menu bar; without it the same point is
  // plain menu bar.
  EXPECT_EQ(describe(hitTest(snapshot, {1890, 10}, false)), "menu bar") << "no item, nothing to press";
  DesktopSnapshot noFront = snapshot;
  noFront.frontmost.reset();
  EXPECT_EQ(describe(hitTest(noFront, {40, 10}, true)), "menu bar") << "no app, no menu";
}

TEST(PlaygroundScreen, TheRedDotIsTheModelsCloseButton) {
  simtest::SimSession session;
  Desktop& desktop = session.desktop();
  platform::sim::AppSpec app;
  app.pid = 501;
  desktop.addApplication(app);
  // One window right under the menu bar at the left edge, and one with fractions, which must come
  // through unrounded.
  for (const Rect frame : {Rect{{0, 24}, {100, 50}}, Rect{{333.5, 812.25}, {640, 480}}}) {
    const std::string id = "w" + std::to_string(static_cast<int>(frame.origin.x));
    desktop.openWindow(simtest::windowSpec(id, 501, "T", frame));
    // The temporary snapshot lives until the end of this statement, so the pointer into it is
    // still valid here.
    EXPECT_EQ(findWindow(desktop.snapshot(), id)->closeButtonFrame, desktop.closeButtonFrame(id));
  }
}

TEST(PlaygroundScreen, TheDockHoldsTheRegularAppsDowselWhileItIsRegular) {
  DesktopSnapshot snapshot = scene();
  const auto pids = [](const std::vector<DesktopSnapshot::App>& apps) {
    std::string text;
    for (const auto& app : apps) text += std::to_string(app.pid) + " ";
    return text;
  };
  EXPECT_EQ(pids(dockApps(snapshot)), "501 503 ");
  // Entry 0 is Dowsel itself, with pid 77; it comes first because the dock keeps the order of the
  // apps.
  snapshot.apps[0].policy = ActivationPolicy::regular;
  EXPECT_EQ(pids(dockApps(snapshot)), "77 501 503 ");
}

TEST(PlaygroundScreen, CommandWClosesTheFrontWindowOfTheFrontmostApp) {
  DesktopSnapshot snapshot = scene();
  EXPECT_EQ(frontWindow(snapshot)->id, "a");
  snapshot.frontmost = 503;
  // a is further forward but belongs to 501, so it is passed over.
  EXPECT_EQ(frontWindow(snapshot)->id, "b") << "not the window in front of all";
  snapshot.frontmost = 502;
  EXPECT_EQ(frontWindow(snapshot), nullptr) << "an app without windows";
  snapshot.frontmost.reset();
  EXPECT_EQ(frontWindow(snapshot), nullptr);
}

}  // namespace
}  // namespace dowsel::playground
