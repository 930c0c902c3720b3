#pragma once

#include <string>
#include <vector>

#include "platform/posix/posix_files.h"
#include "platform/sim/desktop.h"
#include "ui/playground/sample_apps.h"

namespace dowsel::app {

// Where those bundles lie: made again at will, so in the cache folder ($XDG_CACHE_HOME/Dowsel/Applications,
// default ~/.cache/Dowsel/Applications), away from the log and the settings.
std::string applicationsFolderPath(const platform::posix::Environment& environment);

// The applications "Add App…" can choose from: one file per bundle in a real folder, so the file dialog shows
// them, each declared to the simulated desktop with its identifier. The playground's own apps, and a few that
// are installed but not running.
void furnishApplicationsFolder(platform::sim::Desktop& desktop, const std::string& folder,
                               const std::vector<playground::SampleApp>& catalogue);

}  // namespace dowsel::app
