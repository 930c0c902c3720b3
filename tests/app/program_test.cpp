#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/temporary_folder.h"

extern char** environ;

namespace dowsel {
namespace {

// The desktop program as a user starts it, in a home, a runtime folder and a display of the test's own, so that
// it never meets a copy the user runs.
class Program {
 public:
  Program(const std::string& home, const std::string& runtime)
      : Program(std::vector<std::string>{"HOME=" + home, "XDG_RUNTIME_DIR=" + runtime}) {}
  // Only these of the variables that choose its folders and its display: HOME, the XDG folders, TMPDIR.
  explicit Program(std::vector<std::string> variables) {
    variables.emplace_back("QT_QPA_PLATFORM=offscreen");
    for (char** variable = environ; *variable != nullptr; ++variable) {
      const std::string_view name = std::string_view(*variable).substr(0, std::string_view(*variable).find('='));
      if (name != "HOME" && !name.starts_with("XDG_") && name != "TMPDIR" && name != "QT_QPA_PLATFORM" &&
          name != "DISPLAY" && name != "WAYLAND_DISPLAY") {
        variables.emplace_back(*variable);
      }
    }
    std::vector<char*> environment;
    for (std::string& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);

    int error[2];
    if (::pipe(error) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, error[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, error[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = DOWSEL_PROGRAM;
    std::string playground = "--playground";
    char* argv[] = {program.data(), playground.data(), nullptr};
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environment.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(error[1]);
    error_ = error[0];
  }
  ~Program() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      wait();
    }
    if (error_ >= 0) ::close(error_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Its next line on standard error; false at its end.
  bool readLine(std::string& line) {
    line.clear();
    for (char c = 0;;) {
      const ssize_t got = ::read(error_, &c, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return !line.empty();
      if (c == '\n') return true;
      line += c;
    }
  }
  // Its lines on standard error from here to its end that are its own, not the toolkit's.
  std::vector<std::string> ownLinesToTheEnd() {
    std::vector<std::string> own;
    for (std::string line; readLine(line);) {
      if (line.starts_with("dowsel") || line.find("  Dowsel") != std::string::npos) own.push_back(line);
    }
    return own;
  }
  // Its exit status, or -1 when it did not exit normally.
  int wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
      if (errno != EINTR) return -1;
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int stop() {
    ::kill(pid_, SIGTERM);
    return wait();
  }

 private:
  pid_t pid_ = -1;
  int error_ = -1;
};

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    std::filesystem::create_directory(home_);
    std::filesystem::create_directory(runtime_);
    ::chmod(runtime_.c_str(), 0700);
  }

  platform::posix::TemporaryFolder folder_{"dowsel-program"};
  const std::string home_ = folder_ / "home";
  const std::string runtime_ = folder_ / "runtime";
};

TEST_F(ProgramTest, ASecondCopyAsksTheFirstToShowItsSettingsAndSaysSoInOneLine) {
  Program first(home_, runtime_);
  // The log's first line comes after the first copy has made its place.
  std::string line;
  while (first.readLine(line) && !line.ends_with("  Dowsel")) {
  }
  ASSERT_TRUE(line.ends_with("  Dowsel")) << "the first copy did not start";

  Program second(home_, runtime_);
  EXPECT_EQ(second.ownLinesToTheEnd(),
            std::vector<std::string>{"dowsel: Dowsel is already running: asked it to show its settings window"});
  EXPECT_EQ(second.wait(), 0);
  EXPECT_EQ(first.stop(), 0);
}

TEST_F(ProgramTest, WhereItCannotMakeSureItIsTheOnlyCopyItDoesNotStart) {
  ::chmod(runtime_.c_str(), 0755);
  Program program(home_, runtime_);
  EXPECT_EQ(program.ownLinesToTheEnd(),
            std::vector<std::string>{"dowsel: cannot make sure this is the only copy: " + runtime_ +
                                     " is open to other users (mode 0755); it must be 0700"});
  EXPECT_EQ(program.wait(), 1);
  EXPECT_TRUE(std::filesystem::is_empty(home_)) << "it wrote settings or a log";
}

// Without the session's runtime folder the program makes one in TMPDIR; where that path leaves no room for the
// socket, the one line says which variable to change, not the toolkit's "Name error".
TEST_F(ProgramTest, ATemporaryFolderTooLongForTheSocketIsNamedInOneLine) {
  std::string temporary = folder_ / "t";
  temporary += std::string(141 - temporary.size(), 't');
  std::filesystem::create_directory(temporary);
  const std::string runtime = temporary + "/dowsel-runtime-" + std::to_string(::geteuid());
  Program program(std::vector<std::string>{"HOME=" + home_, "TMPDIR=" + temporary});
  EXPECT_EQ(
      program.ownLinesToTheEnd(),
      std::vector<std::string>{"dowsel: cannot make sure this is the only copy: " + runtime +
                               " is too long a path for the socket in it (" + std::to_string(runtime.size() + 14) +
                               " bytes with \"/dowsel.socket\", at most 107): set TMPDIR to a shorter folder, or "
                               "XDG_RUNTIME_DIR to a short private one"});
  EXPECT_EQ(program.wait(), 1);
  EXPECT_TRUE(std::filesystem::is_empty(home_)) << "it wrote settings or a log";
  EXPECT_FALSE(std::filesystem::exists(runtime));
}

}  // namespace
}  // namespace dowsel
