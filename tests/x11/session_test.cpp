// The session itself: a display of its own that every client of the test reaches, the environment it hands
// them, and a teardown that leaves nothing running.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "test_client.h"
#include "x11_session.h"
#include "x11_truth.h"

namespace dowsel::testing::x11 {
namespace {

using namespace std::chrono_literals;

class X11SessionTest : public X11Test {};

TEST_F(X11SessionTest, OpenboxManagesTheDisplayAndTheTestReadsIt) {
  X11Truth x(connection(), session().root());
  auto check = x.property32(session().root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
  ASSERT_EQ(check.size(), 1u);
  EXPECT_EQ(check[0], session().windowManagerCheckWindow());
  EXPECT_EQ(x.clientPid(check[0]), session().windowManagerPid());
  EXPECT_TRUE(x.clientList().empty());
}

TEST_F(X11SessionTest, ProgramsGetTheSessionsDisplayHomeAndFoldersOnly) {
  auto env = session().environment({"EXTRA=1", "HOME=/elsewhere"});
  auto value = [&](const std::string& name) {
    for (const auto& e : env)
      if (e.starts_with(name + "=")) return e.substr(name.size() + 1);
    return std::string("(unset)");
  };
  EXPECT_EQ(value("DISPLAY"), session().display());
  EXPECT_EQ(value("HOME"), "/elsewhere");  // extra entries override
  EXPECT_EQ(value("EXTRA"), "1");
  for (const char* folder : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XAUTHORITY"})
    EXPECT_TRUE(value(folder).starts_with(std::filesystem::path(session().home()).parent_path().string())) << folder;
  EXPECT_EQ(std::filesystem::status(session().runtimeDir()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  EXPECT_EQ(value("WAYLAND_DISPLAY"), "(unset)");
}

TEST_F(X11SessionTest, AClientWithoutTheCookieIsRefused) {
  int screen = 0;
  xcb_connection_t* stranger = xcb_connect_to_display_with_auth_info(session().display().c_str(), nullptr, &screen);
  EXPECT_NE(xcb_connection_has_error(stranger), 0);
  xcb_disconnect(stranger);
}

// Another server's abstract socket, as a server in another mount namespace of this machine leaves it: no lock
// file here, yet every xcb client would reach it first.
class ForeignAbstractSocket {
 public:
  explicit ForeignAbstractSocket(int display) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string name = "/tmp/.X11-unix/X" + std::to_string(display);
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address),
             socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0)
      listen(fd_, 4);
  }
  ~ForeignAbstractSocket() { close(fd_); }

 private:
  int fd_ = -1;
};

TEST(X11SessionDisplay, SkipsANumberWhoseAbstractSocketIsAnotherServers) {
  // The lowest number without a lock file, which Xvfb -displayfd would have chosen by itself.
  int lowest = 0;
  while (std::filesystem::exists("/tmp/.X" + std::to_string(lowest) + "-lock")) ++lowest;
  // When the name is taken already, a real server elsewhere holds it: the case itself.
  ForeignAbstractSocket foreign(lowest);

  X11Session::Options options;
  options.firstDisplay = lowest;
  options.screenWidth = 1111;  // a size no other server has, to tell ours by
  options.screenHeight = 777;
  X11Session::Unavailable unavailable;
  auto session = X11Session::start(options, &unavailable);
  if (!session) GTEST_SKIP() << unavailable.reason;
  EXPECT_NE(session->displayNumber(), lowest);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(session->connection())).data;
  EXPECT_EQ(screen->width_in_pixels, 1111);
  EXPECT_EQ(screen->height_in_pixels, 777);

  // And a program of the session, which connects as any xcb client does, reaches this server.
  TestClient app(*session);
  xcb_window_t window = app.open(WindowKind::normal);
  X11Truth x(session->connection(), session->root());
  EXPECT_TRUE(x.waitUntil([&] { return x.isManaged(window); }, 2s));
}

TEST(X11SessionDisplay, SessionsStartedTogetherGetDisplaysOfTheirOwn) {
  X11Session::Unavailable unavailable;
  auto first = X11Session::start({}, &unavailable);
  if (!first) GTEST_SKIP() << unavailable.reason;
  auto second = X11Session::start({}, &unavailable);
  ASSERT_TRUE(second);
  EXPECT_NE(first->display(), second->display());
}

TEST(X11SessionTeardown, EndsWhatItStartedAndNothingElse) {
  X11Session::Unavailable unavailable;
  auto session = X11Session::start({}, &unavailable);
  if (!session) GTEST_SKIP() << unavailable.reason;
  pid_t windowManager = session->windowManagerPid();
  auto bystander = session->launch({"sleep", "30"});
  std::string socket = "/tmp/.X11-unix/X" + std::to_string(session->displayNumber());
  ASSERT_TRUE(std::filesystem::exists(socket));
  session.reset();
  EXPECT_NE(kill(windowManager, 0), 0) << "openbox still runs";  // reaped, so the pid is gone
  EXPECT_FALSE(std::filesystem::exists(socket)) << "Xvfb still runs";
  EXPECT_TRUE(bystander->running());  // a program the test launched is the test's to end
}

TEST(X11SessionBare, WithoutAWindowManagerNoOneManages) {
  X11Session::Options options;
  options.windowManager = false;
  X11Session::Unavailable unavailable;
  auto session = X11Session::start(options, &unavailable);
  if (!session) GTEST_SKIP() << unavailable.reason;
  X11Truth x(session->connection(), session->root());
  EXPECT_FALSE(x.hasProperty(session->root(), "_NET_SUPPORTING_WM_CHECK"));
  EXPECT_EQ(session->windowManagerPid(), -1);
}

}  // namespace
}  // namespace dowsel::testing::x11
