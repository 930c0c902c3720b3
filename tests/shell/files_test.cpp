// The whole program over a home whose folders are missing, in the way, or changed under it while it runs.
// Whatever happens to its files, it keeps deciding, logs every line to standard error, and reports nothing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/log.h"
#include "platform/sim/desktop.h"
#include "shell/app_delegate.h"
#include "sim_session.h"

namespace dowsel::simtest {
namespace {

namespace fs = std::filesystem;
namespace sim = platform::sim;
using ::testing::Contains;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

const std::string notArmedVerdict = "→ dry run (com.example.Notes is not armed)";
const std::string quitVerdict = "→ QUITTING Notes";

// Nothing of the log's or the settings file's own troubles ever reaches the user; these words would.
const std::vector<std::string> complaints = {"error", "failed", "could not", "cannot", "denied"};

// Either kind of line the log writes: a timestamped one, a continuation, or the empty separator.
const char* const wellFormedLine = "([0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}  [^ ].*| {14}[^ ].*|)";

void putFileAt(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "in the way\n";
}

class FilesTest : public ::testing::Test {
 protected:
  void launch() {
    desktop.runDue();
    delegate = AppDelegate::install(session.platform(), {});
    delegate->applicationDidFinishLaunching();
    addNotes(501);
  }

  // Notes, running long enough that closing its windows is not mistaken for a launch-time swap.
  void addNotes(platform::ProcessId pid) {
    desktop.addApplication({.pid = pid, .bundleID = "com.example.Notes", .name = "Notes"});
    session.advance(10.0);
  }

  // Opens a window and closes it, the app's last: one decision, gathered 0.3 s after the close.
  std::vector<std::string> closeLastWindow(const std::string& id, platform::ProcessId pid = 501) {
    session.newLogLines();
    desktop.openWindow(windowSpec(id, pid, "Draft"));
    desktop.runDue();
    desktop.closeWindow(id);
    session.advance(1.0);
    return session.newLogLines();
  }

  std::string logFileText() const {
    std::ifstream file(Log::path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  SimSession session;
  sim::Desktop& desktop = session.desktop();
  std::unique_ptr<AppDelegate> delegate;
};

struct Obstacle {
  const char* name;
  bool settingsFolderIsAFile;
  bool logFolderIsAFile;
};

class InTheWay : public FilesTest, public ::testing::WithParamInterface<Obstacle> {};

// With no settings file the program decides with the defaults (nothing armed); with no log file every line
// still reaches standard error.
TEST_P(InTheWay, TheProgramRunsOnAndComplainsOfNothing) {
  const std::string home = desktop.homeDirectory();
  if (GetParam().settingsFolderIsAFile) putFileAt(Config::directory());
  if (GetParam().logFolderIsAFile) putFileAt(home + "/.local/state");

  launch();
  const bool settingsWritable = !GetParam().settingsFolderIsAFile;
  EXPECT_THAT(closeLastWindow("draft"), Contains(HasSubstr(settingsWritable ? quitVerdict : notArmedVerdict)));

  const auto lines = session.logLines();
  EXPECT_THAT(lines, Each(MatchesRegex(wellFormedLine)));
  for (const std::string& word : complaints) EXPECT_THAT(lines, Each(Not(HasSubstr(word)))) << word;
  EXPECT_EQ(fs::is_regular_file(Config::path()), settingsWritable);
  if (GetParam().logFolderIsAFile) {
    EXPECT_FALSE(fs::exists(Log::path()));
  } else {
    std::string console;
    for (const std::string& line : lines) console += line + '\n';
    EXPECT_EQ(logFileText(), console);
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, InTheWay,
                         ::testing::Values(Obstacle{"BothMissing", false, false},
                                           Obstacle{"SettingsFolderIsAFile", true, false},
                                           Obstacle{"LogFolderIsAFile", false, true},
                                           Obstacle{"BothAreFiles", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilesTest, ALogFileDeletedBetweenLinesStartsAgainWithTheNextLine) {
  launch();
  closeLastWindow("first");
  addNotes(502);
  session.logLines();  // everything so far is written
  ASSERT_TRUE(fs::remove(Log::path()));

  const auto later = closeLastWindow("second", 502);
  ASSERT_FALSE(later.empty());
  std::string expected;
  for (const std::string& line : later) expected += line + '\n';
  EXPECT_EQ(logFileText(), expected);
}

// A settings folder that turns into a file while the program runs: the next decision reads the defaults.
TEST_F(FilesTest, SettingsThatVanishMidSessionFallBackToTheDefaults) {
  launch();
  EXPECT_THAT(closeLastWindow("first"), Contains(HasSubstr(quitVerdict)));

  addNotes(502);
  fs::remove_all(Config::directory());
  putFileAt(Config::directory());
  EXPECT_THAT(closeLastWindow("second", 502), Contains(HasSubstr(notArmedVerdict)));
}

}  // namespace
}  // namespace dowsel::simtest
