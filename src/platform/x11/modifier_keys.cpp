/*
 * Joins two tables when asked for a mask: the modifier bits of each keycode and the keys held
 * down. load replaces both, while key changes only the second, so a new keyboard mapping needs
 * another load.
 */
#include "platform/x11/modifier_keys.h"

#include <cstdlib>

namespace dowsel::platform::x11 {

void ModifierKeys::load(Connection& connection) {
  xcb_connection_t* c = connection.xcb();
  const auto mapping = xcb_get_modifier_mapping(c);
  const auto keymap = xcb_query_keymap(c);
  connection.counted(2);
  modifierOf_.fill(0);
  if (auto* reply = xcb_get_modifier_mapping_reply(c, mapping, nullptr)) {
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
      if (modifier == 1) continue;  // Lock
      for (int i = 0; i < perModifier; ++i) {
        // Eight rows, zero for an unused place: with 4 per row, Mod4 (row 6) starts at index 24
        // and gives bit 0x40.
        const xcb_keycode_t keycode = keycodes[modifier * perModifier + i];
        if (keycode != 0) modifierOf_[keycode] |= static_cast<std::uint16_t>(1u << modifier);
      }
    }
    std::free(reply);
  }
  down_.reset();
  if (auto* reply = xcb_query_keymap_reply(c, keymap, nullptr)) {
    for (int keycode = 0; keycode < 256; ++keycode) {
      if ((reply->keys[keycode / 8] >> (keycode % 8)) & 1) down_.set(static_cast<std::size_t>(keycode));
    }
    std::free(reply);
  }
}

void ModifierKeys::key(std::uint32_t keycode, bool down) {
  if (keycode < 256) down_.set(keycode, down);
}

std::uint16_t ModifierKeys::mask() const {
  std::uint16_t mask = 0;
  for (std::size_t keycode = 0; keycode < 256; ++keycode) {
    // Two keys may make one modifier; its bit stays until both are up.
    if (down_.test(keycode)) mask |= modifierOf_[keycode];
  }
  return mask;
}

}  // namespace dowsel::platform::x11
