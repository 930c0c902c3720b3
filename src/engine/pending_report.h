#pragma once

#include <vector>

#include "observe/close_button_miss.h"
#include "platform/events.h"

namespace dowsel {

// The closes of one application gathered for one decision.
struct PendingReport {
  int windowsClosed = 0;
  bool wasRedDot = false;
  bool afterDialog = false;
  bool sawCloseButton = false;
  std::vector<CloseButtonMiss> misses;    // in the order of the closes
  platform::ModifierFlags modifiers = 0;  // of the most recent click record consumed by the batch
};

}  // namespace dowsel
