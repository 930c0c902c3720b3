/*
 * Checks the facts HostBundles gives about the running program, files looked up in a resource
 * folder, and what it says of an application known only by its path.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/build_info.h"
#include "platform/posix/host_bundles.h"
#include "platform/posix/temporary_folder.h"

namespace dowsel::platform::posix {
namespace {

TEST(HostBundles, TheBuildsInformationAndTheResourceFoldersFiles) {
  const TemporaryFolder resources("dowsel-resources");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // lookups.
  std::ofstream(resources / "menubar-active.png") << "png";
  const HostBundles bundles(resources.path());

  EXPECT_EQ(bundles.mainBundleInfo("CFBundleShortVersionString"), buildinfo::version);
  EXPECT_EQ(bundles.mainBundleInfo("CFBundleVersion"), buildinfo::build);
  EXPECT_EQ(bundles.mainBundleInfo("CFBundleName"), std::nullopt);
  EXPECT_EQ(bundles.mainBundleResource("menubar-active", "png"), resources / "menubar-active.png");
  // Name and extension must match together: the folder has neither menubar-paused.png nor
  // menubar-active.svg.
  EXPECT_EQ(bundles.mainBundleResource("menubar-paused", "png"), std::nullopt);
  EXPECT_EQ(bundles.mainBundleResource("menubar-active", "svg"), std::nullopt);
  // The trailing slash is ignored and the .app ending stays.
  EXPECT_EQ(bundles.displayNameAt("/Applications/Mail.app/"), "Mail.app");
  EXPECT_EQ(bundles.bundleIdentifierAt("/Applications/Mail.app"), std::nullopt);
}

}  // namespace
}  // namespace dowsel::platform::posix
