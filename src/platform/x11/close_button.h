#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/x11/window_mirror.h"

namespace dowsel::platform::x11 {

// How a window manager lays out its title bars, told by the name it gives its check window.
struct FrameStyle {
  // Where the close button sits: at the title bar's right end (every manager's default), at its left end, or
  // nowhere, as the manager's button layout says where it is read (title_layout.h).
  enum class Side { right, left, absent };
  Side closeSide = Side::right;
  int buttonsBeyondClose = 0;  // between it and its end (openbox's window icon before it, say)
  // The close button where the manager draws it rather than making it a window: measured in the title bar (below
  // the frame's top border, inside its side borders), in pixels from the title bar's end, top and bottom, so that
  // it follows the title bar's height as the font sets it. The same measures hold at the left end, mirrored, but
  // for the inset from the end where a theme sets the two ends apart.
  double endInset = 0;
  std::optional<double> leftEndInset = std::nullopt;
  double topInset = 0;
  double bottomInset = 0;
  double extraWidth = 0;  // beyond its height
  // Between two drawn buttons, where measured: a close button with buttons beyond it lies that much further in for
  // each (as wide as it is, each). None: such a close button has no place we know.
  std::optional<double> buttonGap = std::nullopt;
  // The title bar's height: the top extent less this many side borders (the line under the title bar is as thick
  // as a side border under some managers, absent under others).
  int bordersInTop = 1;
  // false: its title bars hold no drawn buttons (a tiling manager's hold none; others make each a window)
  bool drawsButtons = true;
};

// theme: the frame theme the manager draws with, where it reads one and it is installed (marco's metacity-1
// theme, metaFrameTheme()); empty for none.
FrameStyle frameStyleFor(const std::string& windowManagerName, const std::string& theme = {});

// The metacity-1 theme marco draws its frames with: its GSettings theme, when one of `themeFolders` (~/.themes,
// then themes/ of each XDG data folder) holds it; empty when none does, and marco draws its built-in frames.
std::string metaFrameTheme(const std::optional<std::string>& themeSetting, const std::vector<std::string>& themeFolders);

// Where the window manager draws the window's close button, on the root. None where nothing says where it is:
// no title bar (a tiling manager, a window without decorations, a title bar the app draws itself) — the window
// still has a close button, as the manager closes any window on request; it has no position.
std::optional<Rect> closeButtonRect(const ManagedWindow& window, const FrameStyle& style);

}  // namespace dowsel::platform::x11
