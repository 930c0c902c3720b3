#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"

namespace dowsel::testing::x11 {

// Held while a press happens; Alt is Option and Super is Command to the engine.
enum class Modifier { shift, control, alt, super };
std::string_view name(Modifier modifier);  // "Shift", ...

// Real input through XTEST: the server sees it as it sees a mouse and a keyboard, so XInput 2 raw events reach
// every listener and openbox acts on it. Each call returns once the server has handled the events (a round
// trip), so what a test reads next already reflects them. Points are on the root, in pixels.
//
//   XTestInput input(session.connection(), session.root());
//   input.click(closeButton.center(), {Modifier::shift});
//   input.pressKeys({"Alt_L", "F4"});
class XTestInput {
 public:
  XTestInput(xcb_connection_t* connection, xcb_window_t root);

  void movePointer(platform::Point to);
  // Moves there, presses the modifiers, button 1 down and up, releases the modifiers (in reverse), as one batch:
  // the server handles them all before any other client's request, so a window manager that grabs the server on
  // the press (to draw an outline as it resizes) still gets the release.
  void click(platform::Point at, const std::vector<Modifier>& held = {});
  // Only the press or only the release, for a test of what happens between them.
  void pressButton(platform::Point at, const std::vector<Modifier>& held = {}, uint8_t button = 1);
  void releaseButton(const std::vector<Modifier>& held = {}, uint8_t button = 1);
  // Presses the keys by keysym name in order ("Alt_L", "F4"; "Control_L", "w"), then releases them in reverse.
  // Throws std::invalid_argument for a name the server's keymap has no key for.
  void pressKeys(const std::vector<std::string>& keysyms);

 private:
  uint8_t keycode(uint32_t keysym);
  void modifiers(const std::vector<Modifier>& held, bool press);
  void fake(uint8_t type, uint8_t detail, int16_t x = 0, int16_t y = 0);
  void sync();

  xcb_connection_t* connection_;
  xcb_window_t root_;
};

}  // namespace dowsel::testing::x11
