#pragma once

#include <string>

#include "shell/views.h"

namespace dowsel::ui {

// The shell's views drawn with Qt Widgets: a SettingsWindow whose frame is kept in the state file at
// stateFile (the desktop program's is "Dowsel-state.ini" beside the log), and a StatusItem.
Views makeViews(const std::string& stateFile);

}  // namespace dowsel::ui
