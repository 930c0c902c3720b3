/*
 * Drives one watch through a sequence of real changes in a temporary data folder and asks after
 * each whether the entries need reading again. The steps build on one another, so their order
 * matters: a file is appended to only after it was installed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/posix/temporary_folder.h"
#include "platform/x11/desktop_entry_watch.h"

namespace dowsel::platform::x11 {
namespace {

namespace fs = std::filesystem;

// What happens in a data folder, step by step, and whether the entries must be read again after it.
TEST(X11DesktopEntryWatch, TellsWhatCanChangeAnEntryAndNothingElse) {
  posix::TemporaryFolder folder("dowsel-entry-watch");
  const fs::path data = fs::path(folder.path()) / "share";
  const fs::path applications = data / "applications";
  fs::create_directories(data);
  DesktopEntryWatch watch;
  ASSERT_GE(watch.fileDescriptor(), 0);
  // Followed while applications does not exist yet, so its creation has to be noticed from the
  // data folder itself.
  watch.follow({data.string()});

  struct Step {
    const char* what;
    std::function<void()> act;
    bool changed;
  };
  const Step steps[] = {
      {"nothing", [] {}, false},
      {"another program's file in the data folder", [&] { std::ofstream(data / "recently-used.xbel") << "<xbel/>"; },
       false},
      {"applications/ made", [&] { fs::create_directory(applications); }, true},
      {"an entry installed", [&] { std::ofstream(applications / "notes.desktop") << "[Desktop Entry]\n"; }, true},
      {"an entry changed", [&] { std::ofstream(applications / "notes.desktop", std::ios::app) << "Name=Notes\n"; },
       true},
      {"a subfolder made", [&] { fs::create_directory(applications / "vendor"); }, true},
      {"an entry in the subfolder", [&] { std::ofstream(applications / "vendor/tally.desktop") << "\n"; }, true},
      {"an entry removed", [&] { fs::remove(applications / "notes.desktop"); }, true},
      {"another folder in the data folder", [&] { fs::create_directory(data / "icons"); }, false},
      {"applications/ removed", [&] { fs::remove_all(applications); }, true},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(watch.changed(), step.changed) << step.what;
    // Asking clears the answer: with nothing done in between, a second call must say false even
    // after a step that counted.
    EXPECT_FALSE(watch.changed()) << step.what << ": told once";
    // Following again lets the watch take in folders the step made, such as vendor, before the
    // next step writes there.
    watch.follow({data.string()});  // as the desktop does when it reads the entries again
  }
}

}  // namespace
}  // namespace dowsel::platform::x11
