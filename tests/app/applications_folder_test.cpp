#include "applications_folder.h"

#include <gtest/gtest.h>

namespace dowsel::app {
namespace {

// The bundles are made again at every start: cache, not state beside the log.
TEST(ApplicationsFolder, LiesInTheCacheFolder) {
  EXPECT_EQ(applicationsFolderPath({"/home/u", "/cfg", "/state", std::nullopt}), "/home/u/.cache/Dowsel/Applications");
  EXPECT_EQ(applicationsFolderPath({"/home/u", "/cfg", "/state", "/cache"}), "/cache/Dowsel/Applications");
}

}  // namespace
}  // namespace dowsel::app
