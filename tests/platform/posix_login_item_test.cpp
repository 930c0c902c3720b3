/*
 * Runs the login item that is backed by a desktop entry against a temporary home folder, and
 * checks the file it leaves on disk, the status it reads back and the words it gives on failure.
 * The AutostartEntry fixture hands one home folder and one file system to both the item and the
 * assertions, so both look at the same dowsel.desktop. EntryStatus builds on it to feed
 * hand-written entries to status(), while ExecLine needs no disk and looks only at the text
 * desktopEntry() returns.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "platform/posix/autostart_login_item.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/temporary_folder.h"
#include "whole_file.h"

namespace dowsel::platform::posix {
namespace {

class AutostartEntry : public ::testing::Test {
 protected:
  // Must stay above files: members are built in this order, and files is built from home.path().
  platform::posix::TemporaryFolder home;
  // With the other two settings absent, the autostart folder is .config/autostart under home,
  // which is where the tests look.
  PosixFileSystem files{Environment{home.path(), std::nullopt, std::nullopt}};
};

// Nothing makes .config/autostart beforehand, so success here also shows that registering makes
// the folders it needs.
TEST_F(AutostartEntry, RegisteringWritesTheDesktopEntry) {
  AutostartLoginItem item(files.autostartDirectory(), "/opt/dowsel/bin/dowsel");
  EXPECT_EQ(item.registerMainApp(), std::nullopt);
  // The whole text is compared, so the order of the keys and the final line feed count too.
  const std::string expected =
      "[Desktop Entry]\nType=Application\nName=Dowsel\nComment=Quits an app when you close its last window\n"
      "TryExec=/opt/dowsel/bin/dowsel\nExec=/opt/dowsel/bin/dowsel\nIcon=dowsel\nTerminal=false\n";
  EXPECT_EQ(wholeFile(files, home / ".config/autostart/dowsel.desktop"), expected);
  EXPECT_EQ(item.registerMainApp(), std::nullopt);  // again: replaced, not duplicated
  EXPECT_EQ(wholeFile(files, home / ".config/autostart/dowsel.desktop"), expected);
}

TEST_F(AutostartEntry, FailureGivesTheErrorInWords) {
  // With a plain file at .config, no path below it can be resolved. The expected words are the
  // system's own text for that error.
  ASSERT_TRUE(files.writeAtomically(home / ".config", "a file where the folder should be"));
  EXPECT_EQ(AutostartLoginItem(files.autostartDirectory(), "/bin/dowsel").registerMainApp(), "Not a directory");

  // The file has to go before folders can be made in its place. Then a folder sits at the entry's
  // own path, which a file cannot replace, so a different error comes back.
  ASSERT_TRUE(files.removeFile(home / ".config"));
  ASSERT_TRUE(files.createDirectory(home / ".config/autostart/dowsel.desktop"));
  EXPECT_EQ(AutostartLoginItem(files.autostartDirectory(), "/bin/dowsel").registerMainApp(), "Is a directory");
}

TEST_F(AutostartEntry, UnregisteringRemovesTheEntry) {
  AutostartLoginItem item(files.autostartDirectory(), "/bin/dowsel");
  ASSERT_EQ(item.registerMainApp(), std::nullopt);
  EXPECT_EQ(item.status(), LoginItem::Status::enabled);
  EXPECT_EQ(item.unregisterMainApp(), std::nullopt);
  EXPECT_FALSE(files.fileExists(home / ".config/autostart/dowsel.desktop"));
  EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
  EXPECT_EQ(item.unregisterMainApp(), std::nullopt) << "a missing entry is already unregistered";
}

TEST_F(AutostartEntry, UnregisteringWithoutAnAutostartFolderSucceeds) {
  EXPECT_EQ(AutostartLoginItem(files.autostartDirectory(), "/bin/dowsel").unregisterMainApp(), std::nullopt);
  // Now the path fails because .config is a file, not because it is missing. Both mean there is no
  // entry, so neither is an error when unregistering.
  ASSERT_TRUE(files.writeAtomically(home / ".config", "a file where the folder should be"));
  EXPECT_EQ(AutostartLoginItem(files.autostartDirectory(), "/bin/dowsel").unregisterMainApp(), std::nullopt);
}

TEST_F(AutostartEntry, AnEntryThatCannotBeRemovedGivesTheErrorInWords) {
  ASSERT_TRUE(files.createDirectory(home / ".config/autostart/dowsel.desktop"));
  AutostartLoginItem item(files.autostartDirectory(), "/bin/dowsel");
  EXPECT_EQ(item.unregisterMainApp(), "Is a directory");
  EXPECT_EQ(item.status(), LoginItem::Status::notRegistered) << "a folder is no entry the session can start";
}

struct StatusCase {
  const char* name;
  const char* entry;  // none: no file
  LoginItem::Status status;
};

// GoogleTest finds this by argument-dependent lookup; without it, failures would show the struct
// as raw bytes.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class EntryStatus : public AutostartEntry, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(EntryStatus, ReadsTheEntryAsTheSessionWould) {
  // A null entry writes nothing, so that case also runs without an autostart folder.
  if (const char* entry = GetParam().entry) {
    ASSERT_TRUE(files.createDirectory(files.autostartDirectory()));
    ASSERT_TRUE(files.writeAtomically(home / ".config/autostart/dowsel.desktop", entry));
  }
  EXPECT_EQ(AutostartLoginItem(files.autostartDirectory(), "/bin/dowsel").status(), GetParam().status);
}

constexpr const char* ownEntry = "[Desktop Entry]\nType=Application\nName=Dowsel\nExec=/bin/dowsel\n";
using enum LoginItem::Status;

// Only a Hidden key inside [Desktop Entry] whose value is exactly "true" switches the entry off,
// and the last one wins: "Hidden=true" then "Hidden=false" reads as enabled. Blanks around the
// equals sign and after the value are ignored, and a final line without a line feed still counts.
// Exec is not required, as "hiddenWithACapital" is enabled without one.
INSTANTIATE_TEST_SUITE_P(
    Entries, EntryStatus,
    ::testing::Values(StatusCase{"missing", nullptr, notRegistered}, StatusCase{"own", ownEntry, enabled},
                      StatusCase{"hidden", "[Desktop Entry]\nExec=/bin/dowsel\nHidden=true\n", notRegistered},
                      StatusCase{"hiddenOnTheLastLineWithoutLineFeed", "[Desktop Entry]\nHidden=true", notRegistered},
                      StatusCase{"hiddenWithBlanksAroundTheEquals", "[Desktop Entry]\nHidden \t= true \n",
                                 notRegistered},
                      StatusCase{"notHidden", "[Desktop Entry]\nExec=/bin/dowsel\nHidden=false\n", enabled},
                      StatusCase{"hiddenWithACapital", "[Desktop Entry]\nHidden=True\n", enabled},
                      StatusCase{"hiddenThenShownAgain", "[Desktop Entry]\nHidden=true\nHidden=false\n", enabled},
                      StatusCase{"commentedOut", "[Desktop Entry]\n# Hidden=true\n#Hidden=true\n", enabled},
                      StatusCase{"hiddenInAnotherGroup",
                                 "[Desktop Entry]\nExec=/bin/dowsel\n[Desktop Action New]\nHidden=true\n", enabled},
                      StatusCase{"hiddenBeforeAnyGroup", "Hidden=true\n[Desktop Entry]\nExec=/bin/dowsel\n", enabled}),
    [](const auto& info) { return std::string(info.param.name); });

struct ExecCase {
  const char* path;
  const char* exec;
  const char* tryExec;  // a plain path: escaped, never quoted, no field codes

  friend void PrintTo(const ExecCase& c, std::ostream* os) { *os << ::testing::PrintToString(std::string(c.path)); }
};

class ExecLine : public ::testing::TestWithParam<ExecCase> {};

// Returns one "key=value" line without its line feed. The line feed in front of the key keeps
// "Exec" from matching inside "TryExec". If the key is missing, npos + 1 wraps to 0 and the first
// line comes back, which fails the comparison.
std::string line(const std::string& entry, const std::string& key) {
  const auto start = entry.find("\n" + key + "=") + 1;
  return entry.substr(start, entry.find('\n', start) - start);
}

TEST_P(ExecLine, QuotesAndEscapesThePath) {
  EXPECT_EQ(line(AutostartLoginItem::desktopEntry(GetParam().path), "Exec"), std::string("Exec=") + GetParam().exec);
}

// A login after the program was removed starts nothing.
TEST_P(ExecLine, TryExecNamesTheSameProgram) {
  EXPECT_EQ(line(AutostartLoginItem::desktopEntry(GetParam().path), "TryExec"),
            std::string("TryExec=") + GetParam().tryExec);
}

// Exec is escaped twice: inside quotes "$" becomes "\$", then each backslash is doubled for the
// file, giving "\\$". A single backslash therefore ends up as four. "%" is doubled because it
// would start a field code. TryExec gets only the second step, so one backslash becomes two and
// "$" and "%" stay as they are. A tab is written as "\t" in both.
INSTANTIATE_TEST_SUITE_P(
    Paths, ExecLine,
    ::testing::Values(ExecCase{"/usr/bin/dowsel", "/usr/bin/dowsel", "/usr/bin/dowsel"},
                      ExecCase{"/opt/My Apps/dowsel", R"("/opt/My Apps/dowsel")", "/opt/My Apps/dowsel"},
                      ExecCase{"/opt/100%/dowsel", "/opt/100%%/dowsel", "/opt/100%/dowsel"},
                      ExecCase{"/opt/a$b/dowsel", R"("/opt/a\\$b/dowsel")", "/opt/a$b/dowsel"},
                      ExecCase{R"(/opt/a\b/dowsel)", R"("/opt/a\\\\b/dowsel")", R"(/opt/a\\b/dowsel)"},
                      ExecCase{R"(/opt/"x"/dowsel)", R"("/opt/\\"x\\"/dowsel")", R"(/opt/"x"/dowsel)"},
                      ExecCase{"/opt/a\tb/dowsel", R"("/opt/a\tb/dowsel")", R"(/opt/a\tb/dowsel)"}));

}  // namespace
}  // namespace dowsel::platform::posix
