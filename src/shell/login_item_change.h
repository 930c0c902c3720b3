#pragma once

#include "platform/platform.h"

namespace dowsel {

// Registers or unregisters the program as a login item, as the menu and the General tab do: a log line for
// the outcome, and for a failure an alert that says where else it can be set.
void changeLoginItem(const platform::Platform& platform, bool startAtLogin);

}  // namespace dowsel
