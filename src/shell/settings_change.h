#pragma once

#include <functional>

#include "core/config.h"

namespace dowsel {

// A change of the settings from the program's own controls: a fresh read of the file, the change, and the
// whole file written back. A file that is there but cannot be read reads as the defaults, and saving those
// would replace the user's arming and exclusions: then nothing is saved, one line says so, and the answer
// is false.
bool changeSettings(const std::function<void(Config&)>& change);

}  // namespace dowsel
