// The desktop program over an X11 desktop whose server goes away. Under Qt's xcb platform the toolkit's own
// connection breaks too and Qt ends the program; under any other platform (offscreen here) only the desktop's
// connection breaks. Either way the program ends alike, with the same line and status, and never stays behind
// watching nothing.

#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "x11_session.h"

namespace dowsel::testing::x11 {
namespace {

using std::chrono::seconds;

class ProgramOverX11 : public X11Test, public ::testing::WithParamInterface<const char*> {};

TEST_P(ProgramOverX11, EndsWithTheSameLineAndStatusWhenTheServerGoes) {
  const auto dowsel = session().launch({DOWSEL_PROGRAM}, {std::string("QT_QPA_PLATFORM=") + GetParam()});
  // The log, on standard error, once the desktop's applications are watched.
  const auto watching = [](std::string_view line) { return line.find("  attaching to ") != std::string_view::npos; };
  ASSERT_TRUE(dowsel->waitForLine(watching, seconds(20), ChildProcess::Stream::err)) << describe(*dowsel);

  ASSERT_TRUE(session().endServer());
  const std::optional<int> status = dowsel->waitForExit(seconds(20));
  ASSERT_TRUE(status.has_value()) << "dowsel keeps running without its X server\n" << describe(*dowsel);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "status " << *status;
  const auto broke = [](std::string_view line) { return line.find("X11 connection broke") != std::string_view::npos; };
  EXPECT_EQ(dowsel->waitForLine(broke, seconds(1), ChildProcess::Stream::err),
            "The X11 connection broke (error 1). Did the X11 server die?")
      << describe(*dowsel);
  EXPECT_EQ(dowsel->waitForLine(broke, seconds(1), ChildProcess::Stream::err), std::nullopt) << "said twice";
}

INSTANTIATE_TEST_SUITE_P(QtPlatforms, ProgramOverX11, ::testing::Values("xcb", "offscreen"));

}  // namespace
}  // namespace dowsel::testing::x11
