// Where a manager's button layout puts the close button, as its configuration says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/posix/temporary_folder.h"
#include "platform/x11/title_layout.h"

namespace dowsel::platform::x11 {
namespace {

using Side = FrameStyle::Side;

// Answers each key as unset, so that the outcome rests on the files or the defaults alone.
std::optional<std::string> noSettings(const std::string&, const std::string&) { return std::nullopt; }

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

TEST(X11TitleLayout, GSettingsButtonLayoutsNameTheButtonsOfEachEndAroundTheColon) {
  // At the left the names before "close" are counted, at the right those after it: "menu,close:"
  // gives 1 and ":close,maximize,minimize" gives 2. If a button whose width or presence is
  // uncertain lies between close and the edge, the place cannot be computed and the answer is
  // absent. Such a button elsewhere does no harm.
  const struct {
    const char* layout;
    ClosePlace expected;
  } cases[] = {
      {"appmenu:close", {Side::right, 0}},  // GNOME's default
      {"menu:minimize,maximize,close", {Side::right, 0}},  // MATE's and Cinnamon's
      {"close,minimize,maximize:", {Side::left, 0}},  // Ubuntu's old left-hand layout
      {"menu,close:", {Side::left, 1}},
      {":close,minimize", {Side::right, 1}},
      {":close,maximize,minimize", {Side::right, 2}},
      {"close", {Side::left, 0}},  // no colon: all at the left
      {"minimize , close:", {Side::left, 1}},
      {":close,nosuchbutton,minimize", {Side::right, 1}},  // unknown names are not drawn
      {"spacer,close:", {Side::absent, 0}},  // a spacer is as wide as the theme says
      {":close,appmenu", {Side::absent, 0}},  // drawn only for an app that has a menu
      {":close,shade", {Side::absent, 0}},
      {"spacer,appmenu:minimize,close", {Side::right, 0}},  // uncertain only beyond it
      {"menu:minimize,maximize", {Side::absent, 0}},
      {"", {Side::absent, 0}},
      {":", {Side::absent, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(closePlaceInButtonLayout(c.layout), c.expected) << c.layout;
}

TEST(X11TitleLayout, KwinsLettersNameTheButtonsOfEachEnd) {
  // Both strings run from left to right, so the frame's edge is before the first letter of `left`
  // but after the last of `right`. Hence "MX" gives 1 at the left and "XIA" gives 2 at the right.
  // In the default, S and H are uncertain too, but neither lies between X and the right edge.
  const struct {
    const char* left;
    const char* right;
    ClosePlace expected;
  } cases[] = {
      {"MS", "HIAX", {Side::right, 0}},  // kwin's default
      {"XMS", "HIA", {Side::left, 0}},
      {"MX", "HIA", {Side::left, 1}},
      {"M", "XIA", {Side::right, 2}},
      {"M", "X_", {Side::absent, 0}},  // a spacer beyond it
      {"M", "XH", {Side::absent, 0}},  // context help: drawn only for a window that offers it
      {"SX", "", {Side::absent, 0}},  // on all desktops: drawn only where there are others
      {"MS", "HIA", {Side::absent, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(closePlaceInKwinButtons(c.left, c.right), c.expected) << c.left << " | " << c.right;
  }
}

TEST(X11TitleLayout, TheLayoutsAreReadWhereTheManagersKeepThem) {
  // The blanks around the layout are trimmed, as the letters are matched by position.
  EXPECT_EQ(openboxTitleLayout("<openbox_config><theme>\n  <name>Clearlooks</name>\n  <titleLayout> CNLIM "
                               "</titleLayout>\n</theme></openbox_config>"),
            "CNLIM");
  EXPECT_FALSE(openboxTitleLayout("<titleLayout>CNLIM</titleLayout>")) << "outside <theme>: not the theme's";
  // An element that is never closed yields nothing, although the sample further down shows that
  // unclosed outer elements are accepted.
  EXPECT_FALSE(openboxTitleLayout("<theme><titleLayout>CNLIM"));
  EXPECT_EQ(xfwm4ButtonLayout("<channel name=\"xfwm4\"><property name=\"general\" type=\"empty\">"
                              "<property name=\"button_layout\" type=\"string\" value=\"CHM|O\"/>"),
            "CHM|O");
  // The first property ends without a value, and the search must stop there instead of running on
  // to "x".
  EXPECT_FALSE(xfwm4ButtonLayout("<property name=\"button_layout\" type=\"string\"/><property value=\"x\"/>"))
      << "another property's value";
  // Only keys directly in [org.kde.kdecoration2] count: neither the X under [Windows] nor the IA
  // in the nested [Extra] group may show up. The [$i] marker and the blanks around "=" are not
  // part of key or value. A key that is not set stays empty, so that another file or the default
  // can supply it.
  const KwinButtons kwin = kwinButtons(
      "[Windows]\nButtonsOnLeft=X\n\n[org.kde.kdecoration2]\nBorderSize=Normal\nButtonsOnLeft[$i] = XM\nlibrary=org.kde.breeze\n"
      "[org.kde.kdecoration2][Extra]\nButtonsOnRight=IA\n");
  EXPECT_EQ(kwin.left, "XM");
  EXPECT_FALSE(kwin.right) << "another group's";
}

TEST(X11TitleLayout, TheUsersFileComesFirstThenTheSystemsAndTheFileOpenboxNamesBeforeBoth) {
  namespace fs = std::filesystem;
  // The steps below build on each other: each file written outranks those before it, so the answer
  // changes only if the order of precedence is kept.
  const posix::TemporaryFolder folder("dowsel-layout");
  const std::string user = folder.path() + "/user", system = folder.path() + "/system";
  const auto write = [](const std::string& path, const std::string& layout) {
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before
    // closePlaceFor reads it.
    std::ofstream(path) << "<openbox_config><theme><titleLayout>" << layout << "</titleLayout></theme>";
  };
  write(system + "/openbox/rc.xml", "CNLIM");
  // The user's folder has no file yet, so the search moves on to the system's.
  EXPECT_EQ(closePlaceFor("Openbox", "", {user, system}, noSettings), (ClosePlace{Side::left, 0}));
  write(user + "/openbox/rc.xml", "NLIMC");
  EXPECT_EQ(closePlaceFor("Openbox", "", {user, system}, noSettings), (ClosePlace{Side::right, 0}));
  // This layout has no C. The absent answer can therefore come only from the named file, as the
  // user's would give the right end.
  write(folder.path() + "/named.xml", "NLIM");
  EXPECT_EQ(closePlaceFor("Openbox", folder.path() + "/named.xml", {user, system}, noSettings),
            (ClosePlace{Side::absent, 0}));
  // The openbox files are still in both folders, but must not be used for another manager.
  EXPECT_EQ(closePlaceFor("JWM", "", {user, system}, noSettings), ClosePlace{}) << "a layout not read: the right end";
  EXPECT_EQ(closePlaceFor("Openbox", "", {folder.path() + "/none"}, noSettings), ClosePlace{});

  // kwinrc key by key: the user's left end, the system's right end, kwin's defaults for what neither sets.
  std::ofstream(user + "/kwinrc") << "[org.kde.kdecoration2]\nButtonsOnLeft=M\n";
  EXPECT_EQ(closePlaceFor("KWin", "", {user, system}, noSettings), ClosePlace{}) << "kwin's default right end";
  std::ofstream(system + "/kwinrc") << "[org.kde.kdecoration2]\nButtonsOnLeft=XM\nButtonsOnRight=XIA\n";
  EXPECT_EQ(closePlaceFor("KWin", "", {user, system}, noSettings), (ClosePlace{Side::right, 2}));
}

TEST(X11TitleLayout, EachGnomeFamilyManagerReadsItsOwnSchema) {
  // The three layouts lead to different places, none of them the default right end, so a manager
  // that asked for the wrong schema or key would fail its case.
  const std::map<std::string, std::string> settings = {
      {"org.gnome.desktop.wm.preferences", "close:"},
      {"org.mate.Marco.general", ":close,minimize"},
      {"org.cinnamon.desktop.wm.preferences", "minimize,close:"},
  };
  const SettingReader read = [&](const std::string& schema, const std::string& key) -> std::optional<std::string> {
    const auto found = settings.find(schema);
    if (key != "button-layout" || found == settings.end()) return std::nullopt;
    return found->second;
  };
  // The longer names contain the shorter ones, so the part in parentheses has to decide: "Metacity
  // (Marco)" taken for plain Metacity would give the left end instead of right, 1.
  const struct {
    const char* name;  // as its check window names it
    ClosePlace expected;
  } cases[] = {
      {"Metacity", {Side::left, 0}},
      {"Mutter", {Side::left, 0}},
      {"Metacity (Marco)", {Side::right, 1}},
      {"Mutter (Muffin)", {Side::left, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(closePlaceFor(c.name, "", {}, read), c.expected) << c.name;
  EXPECT_EQ(closePlaceFor("Metacity", "", {}, noSettings), ClosePlace{}) << "no schema: the right end";
}

}  // namespace
}  // namespace dowsel::platform::x11
