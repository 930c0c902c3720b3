#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/posix/autostart_login_item.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/temporary_folder.h"

namespace dowsel::platform::posix {
namespace {

class AutostartEntry : public ::testing::Test {
 protected:
  platform::posix::TemporaryFolder home;
  PosixFileSystem files{Environment{home.path(), std::nullopt, std::nullopt}};
};

TEST_F(AutostartEntry, RegisteringWritesTheDesktopEntry) {
  AutostartLoginItem item(files.autostartDirectory(), "/opt/dowsel/bin/dowsel");
  EXPECT_EQ(item.registerMainApp(), std::nullopt);
  const std::string expected = "[Desktop Entry]\nType=Application\nName=Dowsel\nExec=/opt/dowsel/bin/dowsel\n";
  EXPECT_EQ(files.readFile(home / ".config/autostart/dowsel.desktop"), expected);
  EXPECT_EQ(item.registerMainApp(), std::nullopt);  // again: replaced, not duplicated
  EXPECT_EQ(files.readFile(home / ".config/autostart/dowsel.desktop"), expected);
}

TEST_F(AutostartEntry, FailureGivesTheErrorInWords) {
  ASSERT_TRUE(files.writeAtomically(home / ".config", "a file where the folder should be"));
  EXPECT_EQ(AutostartLoginItem(files.autostartDirectory(), "/bin/dowsel").registerMainApp(), "Not a directory");

  ASSERT_TRUE(files.removeFile(home / ".config"));
  ASSERT_TRUE(files.createDirectory(home / ".config/autostart/dowsel.desktop"));
  EXPECT_EQ(AutostartLoginItem(files.autostartDirectory(), "/bin/dowsel").registerMainApp(), "Is a directory");
}

struct ExecCase {
  const char* path;
  const char* exec;

  friend void PrintTo(const ExecCase& c, std::ostream* os) { *os << ::testing::PrintToString(std::string(c.path)); }
};

class ExecLine : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ExecLine, QuotesAndEscapesThePath) {
  const std::string entry = AutostartLoginItem::desktopEntry(GetParam().path);
  EXPECT_EQ(entry.substr(entry.find("Exec=")), std::string("Exec=") + GetParam().exec + "\n");
}

INSTANTIATE_TEST_SUITE_P(Paths, ExecLine,
                         ::testing::Values(ExecCase{"/usr/bin/dowsel", "/usr/bin/dowsel"},
                                           ExecCase{"/opt/My Apps/dowsel", R"("/opt/My Apps/dowsel")"},
                                           ExecCase{"/opt/100%/dowsel", "/opt/100%%/dowsel"},
                                           ExecCase{"/opt/a$b/dowsel", R"("/opt/a\\$b/dowsel")"},
                                           ExecCase{R"(/opt/a\b/dowsel)", R"("/opt/a\\\\b/dowsel")"},
                                           ExecCase{R"(/opt/"x"/dowsel)", R"("/opt/\\"x\\"/dowsel")"},
                                           ExecCase{"/opt/a\tb/dowsel", R"("/opt/a\tb/dowsel")"}));

}  // namespace
}  // namespace dowsel::platform::posix
