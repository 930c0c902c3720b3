// The X11 desktop as the program runs it on Qt: its events taken on Qt's loop, and an app's own quit asked for
// over a session bus of the test's own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/qt/x11_event_source.h"
#include "real_desktop.h"
#include "test_client.h"
#include "x11_truth.h"
#include "xtest_input.h"

namespace dowsel::testing::x11 {
namespace {

using namespace std::chrono_literals;

class X11OnQt : public X11Test {};

// Events the desktop's own round trips took off the socket wait in xcb's queue, where the descriptor no longer
// says so, and the window manager may send nothing more for long: the event source takes them as it starts, before
// Qt's loop waits on the descriptor.
TEST_F(X11OnQt, EventsQueuedBeforeTheEventSourceAreTaken) {
  session().useInThisProcess();
  std::string problem;
  std::unique_ptr<platform::x11::X11Desktop> desktop = platform::x11::X11Desktop::open({}, problem);
  ASSERT_NE(desktop, nullptr) << problem;
  TestClient app(session(), {.windowClass = "Early", .linger = true});
  const xcb_window_t window = app.open(WindowKind::normal);
  X11Truth truth(connection(), session().root());
  ASSERT_TRUE(truth.waitUntil([&] { return truth.isManaged(window); }, 2s));
  truth.sync();
  desktop->pointer();  // a round trip: whatever the server had sent by then is read into the queue
  ASSERT_EQ(desktop->mirror().find(window), nullptr);
  platform::qt::X11EventSource source(*desktop, [](int) {});
  EXPECT_NE(desktop->mirror().find(window), nullptr);
}

class X11BusQuit : public X11Test {
 protected:
  X11Session::Options sessionOptions() const override {
    X11Session::Options options;
    options.rcXml = X11Session::closeWithModifiersRcXml();
    return options;
  }

  // A session bus of the test's own, the process's before anything uses one.
  std::string startBus() {
    bus_ = session().launch(
        {"dbus-daemon", "--session", "--nofork", "--address=unix:dir=" + session().runtimeDir(), "--print-address=1"});
    const auto address = bus_->waitForLine("unix:", 5s);
    if (!address) return {};
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
    return *address;
  }

  std::unique_ptr<ChildProcess> bus_;
};

// The app keeps running once its window is closed, as a tray app does; its bus quit ends it, and no signal does.
TEST_F(X11BusQuit, AnAppOfferingAQuitOnTheBusIsAskedThere) {
  const std::string address = startBus();
  ASSERT_FALSE(address.empty()) << describe(*bus_);
  const std::filesystem::path applications = session().home() + "/.local/share/applications";
  std::filesystem::create_directories(applications);
  std::ofstream(applications / "org.example.chat-room.desktop")
      << "[Desktop Entry]\nType=Application\nName=Chat Room\nStartupWMClass=ChatRoom\nExec=chat\n"
         "DBusActivatable=true\n";
  auto app = session().launch({DOWSEL_X11_BUS_CLIENT, "org.example.chat-room", "ChatRoom"},
                              {"DBUS_SESSION_BUS_ADDRESS=" + address});
  const auto ready = app->waitForLine("ready ", TestClient::timeout);
  ASSERT_TRUE(ready) << describe(*app);
  const xcb_window_t window = parseWindow(ready->substr(6));

  RealDesktop desktop(session(), 1, platform::qt::quitOverSessionBus);
  desktop.writeSettings({"live = true", "arm = *"});
  desktop.startEngine();
  ASSERT_TRUE(desktop.waitForWatcher(app->pid(), 3s)) << desktop.log();
  ASSERT_TRUE(desktop.runUntil([&] { return desktop.closeButton(window).has_value(); }, 2s));
  XTestInput(connection(), session().root()).click(RealDesktop::centre(*desktop.closeButton(window)));
  ASSERT_TRUE(desktop.waitForLog("→ QUITTING Chat Room — terminate() returned true", 3s)) << desktop.log();
  ASSERT_TRUE(desktop.waitForLog("   Chat Room quit cleanly", 6s)) << app->transcript() << desktop.log();
  EXPECT_TRUE(app->waitForLine("action quit", 0ms)) << app->transcript();
  const std::optional<int> status = app->waitForExit(1s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status)) << "ended by a signal: " << WTERMSIG(*status);
}

}  // namespace
}  // namespace dowsel::testing::x11
