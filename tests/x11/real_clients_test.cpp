// Debian's own clients under the harness: xterm (Xt, no _NET_WM_PID of its own making) and xeyes are managed,
// found by X-Resource, and leave when asked to close as a taskbar asks.
#include <filesystem>

#include "x11_session.h"
#include "x11_truth.h"

namespace dowsel::testing::x11 {
namespace {

using namespace std::chrono_literals;

struct RealClientCase {
  const char* program;
  const char* windowClass;
};
void PrintTo(const RealClientCase& c, std::ostream* out) { *out << c.program; }

class X11RealClients : public X11Test, public ::testing::WithParamInterface<RealClientCase> {};

TEST_P(X11RealClients, IsManagedFoundByItsPidAndClosesWhenAsked) {
  const auto& c = GetParam();
  std::string path = std::string("/usr/bin/") + c.program;
  if (!std::filesystem::exists(path)) GTEST_SKIP() << c.program << " is not installed (scripts/install-deps.sh)";
  X11Truth x(connection(), session().root());
  auto program = session().launch({path});
  xcb_window_t window = 0;
  ASSERT_TRUE(x.waitUntil(
      [&] {
        for (xcb_window_t w : x.clientList()) {
          auto cls = x.wmClass(w);
          if (cls && cls->second == c.windowClass) window = w;
        }
        return window != 0;
      },
      5s))
      << describe(*program);
  EXPECT_EQ(x.clientPid(window), program->pid());
  x.requestClose(window);
  EXPECT_TRUE(program->waitForExit(5s)) << describe(*program);
  EXPECT_TRUE(x.waitUntil([&] { return !x.isManaged(window); }, 2s));
}

INSTANTIATE_TEST_SUITE_P(, X11RealClients,
                         ::testing::Values(RealClientCase{"xterm", "XTerm"}, RealClientCase{"xeyes", "XEyes"}),
                         [](const auto& info) { return std::string(info.param.program); });

}  // namespace
}  // namespace dowsel::testing::x11
