#pragma once

#include <functional>
#include <string>

#include "core/config.h"

namespace dowsel {

// A change of the settings from the program's own controls: a fresh read of the file, the change, and the
// whole file written back. A file that is there but cannot be read reads as the defaults, and saving those
// would replace the user's arming and exclusions: then nothing is saved. Either that or a write that fails
// gets one line saying so, and the answer false, so that no caller reports a change that did not happen.
bool changeSettings(const std::function<void(Config&)>& change);

// Whether the app with this bundle identifier can be excluded: a settings line must be able to hold the
// identifier (Config::canHoldIdentifier), or the save would leave it out and the app would still be quit.
// When it cannot, one line says so.
bool canExclude(const std::string& bundleID, const std::string& name);

}  // namespace dowsel
