#pragma once

#include <cstdint>
#include <string>

#include "platform/events.h"
#include "platform/process.h"
#include "platform/time.h"

namespace dowsel {

// One remembered red-dot click, waiting for its window to be destroyed.
struct ClickRecord {
  platform::Instant at;
  platform::ProcessId pid = 0;
  platform::ModifierFlags modifiers = 0;
  platform::Instant expiry;  // a destruction up to and including this time counts as the click's
  bool sustained = false;    // the close was found waiting on a dialog
  // Which click this is: a new click on the window replaces the record, and the old one's checks stop.
  std::uint64_t serial = 0;
};

// The log's note of the keys held during a click: empty unless Option, Shift, Command or Control is held,
// else "  [option+shift — raw 0xa0000]" with every bit of the flags in the raw value.
std::string modifierSuffix(platform::ModifierFlags modifiers);

}  // namespace dowsel
