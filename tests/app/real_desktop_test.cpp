// dowsel where there is no desktop it can watch: one line that says why and points at --playground, exit 2,
// never a silent switch to the simulation. (Where there is one, the x11 group starts it on a server of its own.)

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "platform/posix/temporary_folder.h"

namespace {

using dowsel::platform::posix::TemporaryFolder;

struct Exit {
  int status = -1;
  std::string output;  // standard output and error together
};

// The program with a home and runtime folder of its own, and only the environment given.
Exit run(const std::string& environment) {
  const TemporaryFolder home("dowsel-real-desktop-test");
  const std::string command = "env -i HOME='" + home.path() + "' XDG_RUNTIME_DIR='" + home.path() + "' " + environment +
                              " '" DOWSEL_PROGRAM "' 2>&1";
  Exit result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, n);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(RealDesktop, WithoutOneToWatchTheProgramSaysWhyAndEnds) {
  const struct {
    const char* environment;
    const char* line;
  } cases[] = {
      {"", "dowsel: no X11 display (DISPLAY is not set) — run dowsel --playground to try it on a simulated desktop\n"},
      {"DISPLAY=:1 WAYLAND_DISPLAY=wayland-0",
       "dowsel: this is a Wayland session, where other applications' clicks are not visible — run dowsel "
       "--playground to try it on a simulated desktop\n"},
      {"DISPLAY=:1 XDG_SESSION_TYPE=wayland",
       "dowsel: this is a Wayland session, where other applications' clicks are not visible — run dowsel "
       "--playground to try it on a simulated desktop\n"},
      {"DISPLAY=/nonexistent/socket",
       "dowsel: cannot open the X11 display /nonexistent/socket — run dowsel --playground to try it on a "
       "simulated desktop\n"},
  };
  for (const auto& c : cases) {
    const Exit exit = run(c.environment);
    EXPECT_EQ(exit.status, 2) << c.environment;
    EXPECT_EQ(exit.output, c.line) << c.environment;
  }
}

}  // namespace
