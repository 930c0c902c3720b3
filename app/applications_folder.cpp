/*
 * Builds the set of application bundles the file dialog offers, as real files on disk plus
 * matching declarations to the simulated desktop. A fixed list is joined with the catalogue's
 * apps, and each pair becomes one file and one declared bundle.
 */
#include "applications_folder.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace dowsel::app {
namespace {

namespace fs = std::filesystem;

const std::vector<std::pair<std::string, std::string>> installedButNotRunning = {
    {"Music", "com.apple.Music"},
    {"Numbers", "com.apple.iWork.Numbers"},
    {"Spotify", "com.spotify.client"},
};

}  // namespace

std::string applicationsFolderPath(const platform::posix::Environment& environment) {
  const std::string cache = environment.xdgCacheHome.value_or(platform::joinPath(environment.home, ".cache"));
  return platform::joinPath(cache, "Dowsel/Applications");
}

void furnishApplicationsFolder(platform::sim::Desktop& desktop, const std::string& folder,
                               const std::vector<playground::SampleApp>& catalogue) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::vector<std::pair<std::string, std::string>> bundles = installedButNotRunning;
  for (const playground::SampleApp& app : catalogue) {
    // An app lacking a name or an identifier is skipped, since both are dereferenced here.
    if (app.process.name && app.process.bundleID) bundles.emplace_back(*app.process.name, *app.process.bundleID);
  }
  for (const auto& [name, bundleID] : bundles) {
    const fs::path bundle = fs::path(folder) / (name + ".app");
    // A file already there is left alone, so repeated starts are harmless. "Music" gives
    // Music.app, an empty file.
    if (!fs::exists(bundle, ec)) std::ofstream(bundle).flush();
    desktop.addBundle(bundle.string(), bundleID);
  }
}

}  // namespace dowsel::app
