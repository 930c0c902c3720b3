// dowsel --play as a user starts it by mistake: each time a clear message and an exit, before any window.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/posix/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using dowsel::platform::posix::TemporaryFolder;

// The status stays -1 when no shell could be started or it did not exit normally, so it cannot be
// mistaken for a real exit status.
struct Exit {
  int status = -1;
  std::string output;  // standard output and error together
};

// The program with a home, runtime folder and display of its own, and this TMPDIR.
Exit play(const std::string& script, const std::string& temporaryFolder, const TemporaryFolder& home) {
  // env -i clears the environment, so the program sees only the variables named here.
  const std::string command = "env -i HOME='" + home.path() + "' XDG_RUNTIME_DIR='" + home.path() +
                              "' QT_QPA_PLATFORM=offscreen TMPDIR='" + temporaryFolder +
                              "' '" DOWSEL_PROGRAM "' --play '" + script + "' 2>&1";
  Exit run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
  // The pipe is read to its end first; closing it earlier could cut the program off while it still
  // writes.
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(Play, AScriptThatIsNoPlainSmallFileIsRefusedWithAClearMessage) {
  const TemporaryFolder home("dowsel-play-test");
  fs::create_directory(home / "folder.dsim");
  {
    // The inner block closes the stream, so the whole file is on disk before the program starts.
    std::ofstream large(home / "large.dsim");
    // 1048576 characters and a newline make 1048577 bytes, one above 1024 * 1024.
    large << std::string(1024 * 1024, '#') << "\n";
  }
  const struct {
    std::string script;
    std::string message;
  } cases[] = {
      {"/dev/zero", "dowsel: /dev/zero is not a regular file (a device or a pipe?), not a session script\n"},
      {home / "folder.dsim", "dowsel: " + (home / "folder.dsim") + " is a folder, not a session script\n"},
      {home / "large.dsim",
       "dowsel: " + (home / "large.dsim") + " is larger than 1 MB, too large for a session script\n"},
      {home / "missing.dsim", "dowsel: cannot read " + (home / "missing.dsim") + ": No such file or directory\n"},
  };
  // /dev/zero never ends, so it has to be refused by its kind, not by reading it.
  for (const auto& c : cases) {
    const Exit run = play(c.script, home.path(), home);
    EXPECT_EQ(run.status, 2) << c.script;
    EXPECT_EQ(run.output, c.message) << c.script;
  }
}

TEST(Play, WithoutATemporaryFolderItSaysSoAndEnds) {
  const TemporaryFolder home("dowsel-play-test");
  {
    std::ofstream script(home / "start.dsim");
    script << "start\n";
  }
  // The script itself is good; only TMPDIR names a folder that was not made. The status is then 1,
  // not the 2 of a refused script.
  const Exit run = play(home / "start.dsim", home / "missing", home);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.output.starts_with("dowsel: cannot make a temporary home for the script (is TMPDIR a folder?): "))
      << run.output;
  EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
}

}  // namespace
