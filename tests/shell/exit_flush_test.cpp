#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/posix/temporary_folder.h"

extern char** environ;

namespace dowsel {
namespace {

// Runs the probe to its end; its exit status, or -1 when it did not exit normally.
int runProbe(const std::string& home, const std::string& way, int lines) {
  std::string program = DOWSEL_EXIT_PROBE;
  std::string count = std::to_string(lines);
  std::vector<char*> argv{program.data(), const_cast<char*>(home.c_str()), const_cast<char*>(way.c_str()), count.data(),
                          nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int linesOf(const std::string& path, const std::string& prefix) {
  std::ifstream file(path);
  int found = 0;
  for (std::string line; std::getline(file, line);) {
    if (line.find(prefix) != std::string::npos) ++found;
  }
  return found;
}

class ExitFlush : public ::testing::TestWithParam<const char*> {};

// The log's own queue dies with the process: whatever it still held would be lost.
TEST_P(ExitFlush, EveryLineLoggedBeforeTheEndReachesTheFile) {
  constexpr int lines = 201;
  for (int run = 0; run < 3; ++run) {
    const platform::posix::TemporaryFolder home("dowsel-exit");
    ASSERT_EQ(runProbe(home.path(), GetParam(), lines), 0);
    EXPECT_EQ(linesOf(home / ".local/state/Dowsel.log", "  line "), lines) << "run " << run;
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, ExitFlush, ::testing::Values("terminate", "second-copy"), [](const auto& info) {
  return std::string(info.param) == "terminate" ? "Terminate" : "HandOver";
});

}  // namespace
}  // namespace dowsel
