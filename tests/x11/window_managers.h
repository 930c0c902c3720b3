#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dowsel::testing::x11 {

// A window manager a session can run, as Debian packages it (scripts/install-deps.sh installs the light ones).
struct WindowManager {
  std::string_view name;  // the package's name for it, and the tests'
  std::vector<std::string> argv;
  // It reads its settings over a session bus (xfwm4's xfconf; GSettings falls back to its defaults without one).
  bool needsSessionBus = false;
  // It closes a window on a press of its close button with Shift held.
  bool closesWithShift = true;
  // It moves a new window's frame where it means it to be only once the window asks to change its geometry
  // (press_outcome.h: settleFrame).
  bool framesLate = false;
  // A configuration of the session's own, written to a file whose path replaces "{config}" in argv; empty: the
  // manager's installed one.
  std::string config = {};
  // It answers nothing while a button is held on its frame: the release goes with the press (press_outcome.h).
  bool holdsThePress = false;
};

// Its name, for a parameterised test's messages.
void PrintTo(const WindowManager& manager, std::ostream* out);

// The managers Debian packages lightly, each with its own way of showing a close button: the ones the close-button
// harness runs under.
const std::vector<WindowManager>& lightWindowManagers();
// The setting that gives the manager the button layout, as a file for X11Session::Options::configFiles: the
// GSettings key file of metacity, mutter, marco and muffin (`layout` is their button-layout,
// "close,minimize:maximize"), kwin_x11's kwinrc (`layout` is "LEFT:RIGHT" in its letters, "X:IA"). None for a
// manager whose layout is set otherwise (openbox's rc.xml) or not at all.
std::optional<std::pair<std::string, std::string>> buttonLayoutFile(std::string_view manager, std::string_view layout);
// Any manager the tests or the measuring tool know by name (the light ones, i3, blackbox, pekwm, Window Maker,
// kwin_x11, mutter, muffin); nullptr for another name.
const WindowManager* windowManagerNamed(std::string_view name);

}  // namespace dowsel::testing::x11
