/*
 * Tells the left button by the pointer mapping that load fetched, with no round trip at a press.
 */
#include "platform/x11/pointer_buttons.h"

#include <cstdlib>

namespace dowsel::platform::x11 {

void PointerButtons::load(Connection& connection) {
  xcb_connection_t* c = connection.xcb();
  const auto cookie = xcb_get_pointer_mapping(c);
  connection.counted();
  logicalOf_.clear();
  if (auto* reply = xcb_get_pointer_mapping_reply(c, cookie, nullptr)) {
    const std::uint8_t* map = xcb_get_pointer_mapping_map(reply);
    logicalOf_.assign(map, map + xcb_get_pointer_mapping_map_length(reply));
    std::free(reply);
  }
}

bool PointerButtons::isLeft(std::uint32_t physical) const {
  // Buttons count from 1; a 0 would wrap the index below.
  if (physical == 0) return false;
  // Past the table's end a button stands for itself.
  if (physical > logicalOf_.size()) return physical == 1;
  return logicalOf_[physical - 1] == 1;
}

}  // namespace dowsel::platform::x11
