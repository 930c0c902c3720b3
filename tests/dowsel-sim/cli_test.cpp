/*
 * Drives the built command-line program as a child process and checks its exit status, standard
 * output, standard error and the files it leaves. Each test gets its own scratch folder; run()
 * writes the script and input there, starts the program through the shell and reads back the
 * captured streams. The expected statuses form a scheme: 0 for success, 2 for a mistake in the
 * script, whether found by parsing or while running, and 1 when the arguments, the script file or
 * the home folder are refused.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/posix/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, just as an empty file does, so tests that
// care about existence ask the file system instead.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream closes at the end of the statement, so the text is on disk before a child
// process reads it. Existing content is replaced.
void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

struct Outcome {
  // Stays apart from real exit codes, which are 0 to 255.
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the real program in a scratch folder whose tmp/ is its temporary folder.
class DowselSimProgram : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(dir_ / "tmp"); }

  // arguments are passed through the shell, relative to the scratch folder; script is s.dsim there.
  Outcome run(const std::string& arguments, const std::string& script, const std::string& input = "") {
    // Each call overwrites the script and the three stream files, so a test may call run()
    // repeatedly. Other files, such as a home folder named by --home, stay for the next call.
    writeFile(dir_ / "s.dsim", script);
    writeFile(dir_ / "stdin", input);
    // The paths are quoted so that blanks in them survive, while arguments is left bare for the
    // shell to split into words. Standard input always comes from a file, so a program that reads
    // it meets the end of the file instead of waiting on a terminal.
    const std::string command = "cd '" + dir_.string() + "' && TMPDIR='" + (dir_ / "tmp").string() + "' '" +
                                DOWSEL_SIM_PROGRAM + "' " + arguments + " <stdin >stdout 2>stderr";
    const int raw = std::system(command.c_str());
    Outcome outcome;
    // std::system returns a wait status, not the exit code: the code must be extracted, and only
    // if the shell exited normally.
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = readFile(dir_ / "stdout");
    outcome.err = readFile(dir_ / "stderr");
    return outcome;
  }

  dowsel::platform::posix::TemporaryFolder scratch_{"dowsel-sim-test"};
  // Must be declared after scratch_, since members are initialized in declaration order and this
  // one reads its path.
  const fs::path dir_{scratch_.path()};
};

const std::string header =
    "\n"
    "09:00:00.000  Dowsel\n"
    "              log file: ~/.local/state/Dowsel.log\n";

TEST_F(DowselSimProgram, ACompleteReplayExitsWithZeroAndRemovesItsTemporaryHome) {
  const Outcome o = run("run s.dsim", "start\nwait 1\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(o.out.starts_with(header)) << o.out;
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
}

TEST_F(DowselSimProgram, AParseErrorRunsNothingAndExitsWithTwo) {
  const Outcome o = run("run s.dsim", "start\nwait soon\nclik\n");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err,
            "s.dsim:2: wait: bad time \"soon\" (seconds such as 2 or 0.35)\n"
            "s.dsim:3: unknown command \"clik\"\n");
}

TEST_F(DowselSimProgram, ARunTimeErrorStopsThereAfterWhatWasLogged) {
  const Outcome o = run("run s.dsim", "start\nat 5\nat 2\nshow ax-calls\n");
  EXPECT_EQ(o.status, 2);
  EXPECT_TRUE(o.out.starts_with(header)) << o.out;
  EXPECT_EQ(o.out.find("ax-calls"), std::string::npos);
  EXPECT_EQ(o.err, "s.dsim:3: at: 2 s is in the past (the clock is at 5 s)\n");
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
}

TEST_F(DowselSimProgram, RunTimeErrorsNameTheCommandAndWhatIsMissing) {
  EXPECT_EQ(run("run s.dsim", "app 501 b n\nwindow w1 501 T\nclose w1\nclose w1\n").err,
            "s.dsim:4: close: window \"w1\" is not open\n");
  EXPECT_EQ(run("run s.dsim", "quit 501\n").err, "s.dsim:1: quit: no application with pid 501 is running\n");
  EXPECT_EQ(run("run s.dsim", "app 501 b n\napp 501 c m\n").err, "s.dsim:2: app: pid 501 is already running\n");
  EXPECT_EQ(run("run s.dsim", "app 77 b n\n").err, "s.dsim:1: app: pid 77 is Dowsel's own process\n");
  EXPECT_EQ(run("run s.dsim", "app 5 b n\nwindow w 5 T close=none\nclick-red w\n").err,
            "s.dsim:3: click-red: window \"w\" has no close button\n");
  EXPECT_EQ(run("run s.dsim", "app 5 b n\nwindow w 5 T\nsheet w\nsheet w\n").err,
            "s.dsim:4: sheet: window \"w\" already has a sheet\n");
  EXPECT_EQ(run("run s.dsim", "app 5 b n\nwindow w 5 T\nunsheet w\n").err,
            "s.dsim:3: unsheet: window \"w\" has no sheet\n");
  EXPECT_EQ(run("run s.dsim", "ax 9 AXWindows none\n").err, "s.dsim:1: ax: no application with pid 9\n");
  EXPECT_EQ(run("run s.dsim", "app 5 b n\nwindow w 5 T close=none\nax w.close AXEnabled false\n").err,
            "s.dsim:3: ax: window \"w\" has no close button\n");
}

TEST_F(DowselSimProgram, TheShellsRunTimeErrorsSayWhatIsNotThere) {
  const struct {
    std::string script;
    std::string error;
  } cases[] = {
      {"menu-choose \"Quit Dowsel\"\n", "s.dsim:1: menu-choose: Dowsel has not started\n"},
      {"show window\n", "s.dsim:1: show window: Dowsel has not started\n"},
      {"start\nmenu-choose \"Dowsel is off\"\n",
       "s.dsim:2: menu-choose: the menu has no enabled item \"Dowsel is off\"\n"},
      {"start\nmenu-choose \"Recent\"\n", "s.dsim:2: menu-choose: the menu has no enabled item \"Recent\"\n"},
      {"start\nmain-menu Copy\n", "s.dsim:2: main-menu: the application menu has no item \"Copy\"\n"},
      {"start\nui live on\n", "s.dsim:2: ui: the settings window is not open\n"},
      {"start\ntab apps\n", "s.dsim:2: tab: the settings window is not open\n"},
      {"start\nmain-menu \"Settings…\"\nui add-app cancel\n",
       "s.dsim:3: ui: that control is on the apps tab, not on general\n"},
      {"start\nmain-menu \"Settings…\"\nui button \"Terms\"\n",
       "s.dsim:3: ui button: no button \"Terms\" on the general tab\n"},
      {"app 300 com.apple.finder Finder\nstart\nmain-menu \"Settings…\"\ntab apps\nui never-quit com.apple.finder "
       "off\n",
       "s.dsim:5: ui never-quit: the box of \"com.apple.finder\" is disabled\n"},
      {"start\nmain-menu \"Settings…\"\ntab apps\nui never-quit com.x on\n",
       "s.dsim:4: ui never-quit: no row for \"com.x\"\n"},
      {"start\nanswer Later\nmenu-choose \"Check for Updates…\"\nwait 1\n",
       "s.dsim:4: answer \"Later\": the alert has no such button ([OK] [Open Changelog])\n"},
  };
  // The script is streamed into each check to identify the failing case, and EXPECT lets the
  // remaining cases run.
  for (const auto& c : cases) {
    const Outcome o = run("run s.dsim", c.script);
    EXPECT_EQ(o.status, 2) << c.script;
    EXPECT_EQ(o.err, c.error) << c.script;
  }
}

TEST_F(DowselSimProgram, SaysWhatItIsAndHowToUseIt) {
  const Outcome help = run("--help", "");
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("usage: dowsel-sim run FILE|- [--home DIR]\n")) << help.out;
  const Outcome version = run("--version", "");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("dowsel-sim ")) << version.out;
  EXPECT_NE(version.out.find(" (build "), std::string::npos) << version.out;
}

TEST_F(DowselSimProgram, QuittingDowselEndsTheReplay) {
  // The commands after the quit must neither run nor count as errors: the terminating line is the
  // last output and the status is 0.
  const Outcome o = run("run s.dsim", "start\ntrace desktop\nmenu-choose \"Quit Dowsel\"\nshow icon\nwait 1\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(o.out.ends_with("\n» terminating\n")) << o.out;
}

TEST_F(DowselSimProgram, CheckRunsNothing) {
  // The same script fails under "run" because of "at 2"; here it passes, since only parsing takes
  // place. The named home must not be created either.
  const Outcome o = run("check s.dsim --home h", "start\nat 5\nat 2\nshow ax-calls\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  EXPECT_FALSE(fs::exists(dir_ / "h"));
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
  EXPECT_EQ(run("check s.dsim", "wait\n").status, 2);
}

TEST_F(DowselSimProgram, ReadsTheScriptFromStandardInput) {
  const Outcome o = run("run -", "", "start\nshow watchers\nwait x\n");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "<stdin>:3: wait: bad time \"x\" (seconds such as 2 or 0.35)\n");
  EXPECT_EQ(run("run -", "", "start\nshow watchers\n").status, 0);
}

TEST_F(DowselSimProgram, AKeptHomeHoldsTheLogExactlyAsPrintedAndTheSettings) {
  const Outcome o = run("--home h run s.dsim", "settings\nlive = false\nend\nstart\nwait 1\n");
  ASSERT_EQ(o.status, 0) << o.err;
  // canonical() needs an existing path, so it comes after the run. It resolves symbolic links, to
  // match the path as the log spells it.
  const fs::path home = fs::canonical(dir_ / "h");
  EXPECT_EQ(readFile(home / ".config/Dowsel/config.txt"), "live = false\n");
  std::string log = readFile(home / ".local/state/Dowsel.log");
  // The log file holds the full home path where the output shows "~". Searching from the start
  // again ends, because the replacement cannot contain the path.
  for (auto at = log.find(home.string()); at != std::string::npos; at = log.find(home.string())) {
    log.replace(at, home.string().size(), "~");
  }
  EXPECT_EQ(log, o.out);
  // A used home is not a fresh session.
  const Outcome again = run("run s.dsim --home h", "start\n");
  // Status 1 and no output: the home is refused before the script's first command takes effect.
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.out, "");
}

TEST_F(DowselSimProgram, AHomeThatIsNotAFolderIsRefused) {
  writeFile(dir_ / "plain", "");
  const Outcome o = run("run s.dsim --home plain", "start\nwait 1\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_NE(o.err.find("plain"), std::string::npos) << o.err;
}

TEST_F(DowselSimProgram, ALogDeletedWhileDowselRunsStartsAfreshWithTheNextLine) {
  // The log is deleted at 09:00:01 and the next line is due half a second later, so the final wait
  // must last at least 0.5 s. The file then holds that line alone, while the output keeps
  // everything.
  const Outcome o = run("run s.dsim --home h", "start\nwait 1\ndelete-log\napp 501 com.x X\nwait 1\n");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(readFile(dir_ / "h/.local/state/Dowsel.log"), "09:00:01.500  now watching X\n");
  EXPECT_TRUE(o.out.starts_with(header));
  EXPECT_TRUE(o.out.ends_with("\n09:00:01.500  now watching X\n")) << o.out;
}

// A device, a folder or a file too large for a script is refused, not read without end.
TEST_F(DowselSimProgram, AScriptThatIsNoPlainSmallFileIsRefused) {
  fs::create_directory(dir_ / "folder.dsim");
  // 1,048,577 bytes, one more than 1 MB.
  writeFile(dir_ / "large.dsim", std::string(1024 * 1024 + 1, '#'));
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"/dev/zero", "dowsel-sim: /dev/zero is not a regular file (a device or a pipe?), not a session script\n"},
      {"folder.dsim", "dowsel-sim: folder.dsim is a folder, not a session script\n"},
      {"large.dsim", "dowsel-sim: large.dsim is larger than 1 MB, too large for a session script\n"},
      {"missing.dsim", "dowsel-sim: cannot read missing.dsim: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = run(std::string("run ") + c.file, "");
    EXPECT_EQ(o.status, 1) << c.file;
    EXPECT_EQ(o.err, c.message) << c.file;
  }
}

TEST_F(DowselSimProgram, AnythingElseExitsWithOne) {
  EXPECT_EQ(run("run missing.dsim", "").status, 1);
  EXPECT_EQ(run("", "").status, 1);
  // s.dsim exists and is empty, so from here on the status comes from the arguments, not from the
  // script.
  EXPECT_EQ(run("replay s.dsim", "").status, 1);
  EXPECT_EQ(run("run s.dsim extra", "").status, 1);
  EXPECT_EQ(run("run s.dsim --verbose", "").status, 1);
  EXPECT_EQ(run("run s.dsim --home", "").status, 1);
}

}  // namespace
