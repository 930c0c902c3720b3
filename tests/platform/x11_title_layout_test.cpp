// Where a manager's button layout puts the close button, as its configuration says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/posix/temporary_folder.h"
#include "platform/x11/title_layout.h"

namespace dowsel::platform::x11 {
namespace {

using Side = FrameStyle::Side;

TEST(X11TitleLayout, TheLetterCBeforeOrAfterTheTitleIsTheEndAndTheLettersBeyondItTheButtonsBeyond) {
  const struct {
    const char* layout;
    char title;
    ClosePlace expected;
  } cases[] = {
      {"NLIMC", 'L', {Side::right, 0}},  // openbox's default
      {"NLCIM", 'L', {Side::right, 2}},
      {"CNLIM", 'L', {Side::left, 0}},
      {"NCLIM", 'L', {Side::left, 1}},
      {"NLIM", 'L', {Side::absent, 0}},
      {"C", 'L', {Side::right, 0}},  // no title in the layout: the right end
      {"O|SHMC", '|', {Side::right, 0}},  // xfwm4's default
      {"CMH|O", '|', {Side::left, 0}},
      {"", '|', {Side::absent, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(closePlaceInLayout(c.layout, c.title), c.expected) << c.layout;
}

TEST(X11TitleLayout, TheLayoutsAreReadWhereTheManagersKeepThem) {
  EXPECT_EQ(openboxTitleLayout("<openbox_config><theme>\n  <name>Clearlooks</name>\n  <titleLayout> CNLIM "
                               "</titleLayout>\n</theme></openbox_config>"),
            "CNLIM");
  EXPECT_FALSE(openboxTitleLayout("<titleLayout>CNLIM</titleLayout>")) << "outside <theme>: not the theme's";
  EXPECT_FALSE(openboxTitleLayout("<theme><titleLayout>CNLIM"));
  EXPECT_EQ(xfwm4ButtonLayout("<channel name=\"xfwm4\"><property name=\"general\" type=\"empty\">"
                              "<property name=\"button_layout\" type=\"string\" value=\"CHM|O\"/>"),
            "CHM|O");
  EXPECT_FALSE(xfwm4ButtonLayout("<property name=\"button_layout\" type=\"string\"/><property value=\"x\"/>"))
      << "another property's value";
}

TEST(X11TitleLayout, TheUsersFileComesFirstThenTheSystemsAndTheFileOpenboxNamesBeforeBoth) {
  namespace fs = std::filesystem;
  const posix::TemporaryFolder folder("dowsel-layout");
  const std::string user = folder.path() + "/user", system = folder.path() + "/system";
  const auto write = [](const std::string& path, const std::string& layout) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "<openbox_config><theme><titleLayout>" << layout << "</titleLayout></theme>";
  };
  write(system + "/openbox/rc.xml", "CNLIM");
  EXPECT_EQ(closePlaceFor("Openbox", "", {user, system}), (ClosePlace{Side::left, 0}));
  write(user + "/openbox/rc.xml", "NLIMC");
  EXPECT_EQ(closePlaceFor("Openbox", "", {user, system}), (ClosePlace{Side::right, 0}));
  write(folder.path() + "/named.xml", "NLIM");
  EXPECT_EQ(closePlaceFor("Openbox", folder.path() + "/named.xml", {user, system}), (ClosePlace{Side::absent, 0}));
  EXPECT_EQ(closePlaceFor("Metacity", "", {user, system}), ClosePlace{}) << "a layout not read: the right end";
  EXPECT_EQ(closePlaceFor("Openbox", "", {folder.path() + "/none"}), ClosePlace{});
}

}  // namespace
}  // namespace dowsel::platform::x11
