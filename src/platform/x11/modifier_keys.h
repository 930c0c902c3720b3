#pragma once

#include <xcb/xcb.h>

#include <array>
#include <bitset>
#include <cstdint>

#include "platform/x11/connection.h"

namespace dowsel::platform::x11 {

// Which modifiers are held, followed key by key from XInput 2's raw key events. A press is told in the order the
// server saw it, so the modifiers held at a press are exact even when Dowsel reads the press late, after the keys
// have been let go.
class ModifierKeys {
 public:
  // The keyboard's modifier map and the keys down now, in one round trip.
  void load(Connection& connection);
  void key(std::uint32_t keycode, bool down);
  // The core modifier mask of the modifiers whose keys are down (Lock, a toggle, is never in it).
  std::uint16_t mask() const;

 private:
  std::bitset<256> down_;
  std::array<std::uint16_t, 256> modifierOf_{};  // keycode → the modifier bits it makes
};

}  // namespace dowsel::platform::x11
