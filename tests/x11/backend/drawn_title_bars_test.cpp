// Title bars apps draw themselves (GTK header bars, Chromium): their close buttons read through an accessibility bus
// of the test's own, and what a press on them then does. Each toolkit's app is built only where its GTK is
// installed; Chromium and Debian's GNOME apps are tested where they are installed. They are optional and heavy, so
// scripts/install-deps.sh does not install them unless asked:
//   scripts/install-deps.sh chromium gedit gnome-text-editor gnome-calculator evince
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <filesystem>
#include <string>
#include <vector>

#include "real_desktop.h"
#include "x11_truth.h"
#include "xtest_input.h"

namespace dowsel::testing::x11 {
namespace {

using namespace std::chrono_literals;

struct Toolkit {
  const char* name;
  const char* program;
};

void PrintTo(const Toolkit& toolkit, std::ostream* out) { *out << toolkit.name; }

std::vector<Toolkit> builtToolkits() {
  return {
#ifdef DOWSEL_GTK3_APP
      {"Gtk3", DOWSEL_GTK3_APP},
#endif
#ifdef DOWSEL_GTK4_APP
      {"Gtk4", DOWSEL_GTK4_APP},
#endif
  };
}

// A session whose app draws its window's title bar, and the backend watching it.
class DrawnTitleBarTest : public X11Test {
 protected:
  X11Session::Options sessionOptions() const override {
    X11Session::Options options;
    options.screenWidth = 1024;
    options.screenHeight = 768;
    return options;
  }

  // A session bus of the test's own: the session starts the accessibility bus on it when first asked.
  std::string startSessionBus() {
    bus_ = session().launch({"dbus-daemon", "--session", "--nofork", "--print-address=1",
                             "--address=unix:path=" + session().runtimeDir() + "/bus"});
    const std::optional<std::string> address = bus_->waitForLine("unix:", 5s);
    if (!address) ADD_FAILURE() << "dbus-daemon gave no address: " << describe(*bus_);
    return address.value_or("");
  }

  // A bus address where nothing listens: a session without accessibility.
  std::string noBus() { return "unix:path=" + session().runtimeDir() + "/no-bus"; }

  std::unique_ptr<RealDesktop> watch(const std::string& bus, const std::vector<std::string>& settings, double speed = 1,
                                     milliseconds attach = 5s) {
    auto desktop = std::make_unique<RealDesktop>(session(), speed, RealDesktop::BusQuit{}, std::string{}, bus);
    desktop->writeSettings(settings);
    desktop->startEngine();
    EXPECT_TRUE(desktop->waitForWatcher(app_->pid(), attach)) << desktop->log();
    return desktop;
  }

  // Until the backend has placed the window's close button.
  std::optional<platform::Rect> placedButton(RealDesktop& desktop, xcb_window_t window, milliseconds limit = 5s) {
    desktop.runUntil([&] { return desktop.closeButton(window).has_value(); }, limit);
    return desktop.closeButton(window);
  }

  std::unique_ptr<ChildProcess> bus_;
  std::unique_ptr<ChildProcess> app_;
};

class DrawnTitleBar : public DrawnTitleBarTest, public ::testing::WithParamInterface<Toolkit> {
 protected:
  // The toolkit's header-bar window on the session, the app told of the bus.
  xcb_window_t launchApp(const std::string& bus) {
    app_ = session().launch({GetParam().program},
                            {"DBUS_SESSION_BUS_ADDRESS=" + bus, "GDK_BACKEND=x11", "GSETTINGS_BACKEND=memory"});
    const std::optional<std::string> line = app_->waitForLine("window ", 10s);
    if (!line) {
      ADD_FAILURE() << "the app showed no window: " << describe(*app_);
      return 0;
    }
    return static_cast<xcb_window_t>(std::stoul(line->substr(7)));
  }
};

TEST_P(DrawnTitleBar, APressOnItsCloseButtonIsARedDotClick) {
  const std::string bus = startSessionBus();
  const xcb_window_t window = launchApp(bus);
  ASSERT_NE(window, 0u);
  auto desktop = watch(bus, {"live = true", "arm = *", "mode = red-dot"});
  const std::optional<platform::Rect> button = placedButton(*desktop, window);
  ASSERT_TRUE(button) << "no close button placed\n" << desktop->log();
  // The read at adoption: the registry, the processes of its names, the app, its windows, then one round trip per
  // level of the window's tree down to the title bar's buttons.
  RecordProperty("round_trips", desktop->x11().lastDrawnTitleBarRoundTrips());
  // Measured: 7 for GTK 3, 10 for GTK 4 (11 each walking past the controls into the body); a walk of the whole
  // tree, or a call at a time, would be far more.
  EXPECT_LE(desktop->x11().lastDrawnTitleBarRoundTrips(), 12);

  // 12 pixels left of its centre: in GTK 4's padding around the 16-pixel icon it gives (and the 2-point margin).
  const platform::Point centre = RealDesktop::centre(*button);
  XTestInput(connection(), session().root()).click({centre.x - 12, centre.y});
  // The app itself closes its window, so the press was on its real close button; Dowsel saw it as the red dot.
  ASSERT_TRUE(desktop->waitForLog("red dot clicked — ", 3s)) << desktop->log();
  EXPECT_TRUE(desktop->runUntil([&] { return desktop->x11().mirror().find(window) == nullptr; }, 3s)) << desktop->log();
  EXPECT_TRUE(desktop->waitForLog("→ QUITTING", 3s)) << desktop->log();
}

TEST_P(DrawnTitleBar, AMoveCarriesTheButtonWithItWithoutAskingAgain) {
  const std::string bus = startSessionBus();
  const xcb_window_t window = launchApp(bus);
  ASSERT_NE(window, 0u);
  auto desktop = watch(bus, {"live = true", "arm = *", "mode = red-dot"});
  const std::optional<platform::Rect> before = placedButton(*desktop, window);
  ASSERT_TRUE(before) << desktop->log();
  X11Truth truth(connection(), session().root());
  const platform::Rect client = truth.clientGeometry(window).value();
  const std::uint64_t calls = desktop->x11().accessibilityCalls();

  const std::uint32_t to[] = {static_cast<std::uint32_t>(client.origin.x + 150),
                              static_cast<std::uint32_t>(client.origin.y + 90)};
  xcb_configure_window(connection(), window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, to);
  xcb_flush(connection());
  ASSERT_TRUE(desktop->runUntil([&] { return desktop->closeButton(window) != before; }, 3s)) << desktop->log();
  const platform::Rect moved = truth.clientGeometry(window).value();
  const platform::Rect after = *desktop->closeButton(window);
  EXPECT_EQ(after.origin.x - before->origin.x, moved.origin.x - client.origin.x);
  EXPECT_EQ(after.origin.y - before->origin.y, moved.origin.y - client.origin.y);
  EXPECT_EQ(desktop->x11().accessibilityCalls(), calls);

  XTestInput(connection(), session().root()).click(RealDesktop::centre(after));
  EXPECT_TRUE(desktop->waitForLog("red dot clicked — ", 3s)) << desktop->log();
}

// Every managed window has a close button, placed or not: without the bus its close still counts.
TEST_P(DrawnTitleBar, WithoutAnAccessibilityBusItsCloseStillCountsInLastWindowMode) {
  const xcb_window_t window = launchApp(noBus());
  ASSERT_NE(window, 0u);
  // Sped up past the guard against closes just after attaching, which a close with no red-dot press does not pass.
  auto desktop = watch(noBus(), {"live = true", "arm = *"}, 10);
  ASSERT_TRUE(desktop->waitForWindow(window, 3s));
  EXPECT_FALSE(desktop->closeButton(window));
  bool settled = false;
  desktop->platform().mainQueue->asyncAfter(platform::Duration::seconds(6), [&] { settled = true; });
  ASSERT_TRUE(desktop->runUntil([&] { return settled; }, 3s));
  X11Truth(connection(), session().root()).requestClose(window);
  EXPECT_TRUE(desktop->waitForLog("→ QUITTING", 5s)) << desktop->log();
}

// Chromium draws its title bar by default (Motif hints without decorations, _GTK_FRAME_EXTENTS for its shadow). It
// joins the accessibility bus only when the desktop's accessibility is on (the bus's IsEnabled, or
// ACCESSIBILITY_ENABLED=1), and puts its window controls there only with its own accessibility forced on.
class ChromiumTitleBar : public DrawnTitleBarTest {};

TEST_F(ChromiumTitleBar, APressOnItsCloseButtonIsARedDotClick) {
  if (!std::filesystem::exists("/usr/bin/chromium")) GTEST_SKIP() << "chromium is not installed (it is optional)";
  const std::string bus = startSessionBus();
  std::vector<std::string> argv = {"chromium",
                                   "--no-first-run",
                                   "--no-default-browser-check",
                                   "--force-renderer-accessibility",
                                   "--user-data-dir=" + session().home() + "/chromium",
                                   "--window-position=60,60",
                                   "--window-size=800,600"};
  // Chromium's sandbox refuses to run as root.
  if (::geteuid() == 0) argv.push_back("--no-sandbox");
  argv.push_back("about:blank");
  app_ = session().launch(argv, {"DBUS_SESSION_BUS_ADDRESS=" + bus, "ACCESSIBILITY_ENABLED=1"});
  auto desktop = watch(bus, {"live = true", "arm = *", "mode = red-dot"}, 1, 15s);
  std::vector<platform::WindowID> windows;
  ASSERT_TRUE(desktop->runUntil([&] { return !(windows = desktop->windowsOf(app_->pid())).empty(); }, 5s))
      << desktop->log();
  const auto window = static_cast<xcb_window_t>(windows.front());
  const std::optional<platform::Rect> button = placedButton(*desktop, window, 10s);
  ASSERT_TRUE(button) << "no close button placed\n" << desktop->log();
  // In the window's top right corner, as tall as the caption: not a tab's close button nor the menu button below.
  const platform::Rect client = X11Truth(connection(), session().root()).clientGeometry(window).value();
  EXPECT_EQ(button->origin.y, client.origin.y);
  EXPECT_NEAR(button->origin.x + button->size.width, client.origin.x + client.size.width, 8);
  RecordProperty("round_trips", desktop->x11().lastDrawnTitleBarRoundTrips());

  XTestInput(connection(), session().root()).click(RealDesktop::centre(*button));
  ASSERT_TRUE(desktop->waitForLog("red dot clicked — ", 3s)) << desktop->log();
  EXPECT_TRUE(desktop->runUntil([&] { return desktop->x11().mirror().find(window) == nullptr; }, 5s)) << desktop->log();
}

// Debian's own apps, where installed (they are optional: gedit, gnome-text-editor, gnome-calculator, evince), each
// with a home of its own. A press in the close button's padding is a red-dot click and closes the window; red-dot
// mode then quits the app.
struct DebianApp {
  const char* name;
  const char* program;
};

void PrintTo(const DebianApp& app, std::ostream* out) { *out << app.name; }

class DebianAppTest : public DrawnTitleBarTest {
 protected:
  // The app's first window, once the backend has adopted it.
  xcb_window_t launchApp(const std::string& program, const std::string& bus, RealDesktop*& desktop,
                         const std::vector<std::string>& settings, double speed = 1) {
    const std::string home = session().home() + "/" + std::filesystem::path(program).filename().string();
    std::filesystem::create_directories(home);
    app_ =
        session().launch({program}, {"DBUS_SESSION_BUS_ADDRESS=" + bus, "GDK_BACKEND=x11", "GSETTINGS_BACKEND=memory",
                                     "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                     "XDG_DATA_HOME=" + home + "/data", "XDG_CACHE_HOME=" + home + "/cache"});
    desktop_ = watch(bus, settings, speed, 20s);
    desktop = desktop_.get();
    std::vector<platform::WindowID> windows;
    if (!desktop_->runUntil([&] { return !(windows = desktop_->windowsOf(app_->pid())).empty(); }, 10s)) {
      ADD_FAILURE() << program << " showed no window\n" << desktop_->log();
      return 0;
    }
    return static_cast<xcb_window_t>(windows.front());
  }

  std::unique_ptr<RealDesktop> desktop_;
};

class DebianDrawnTitleBar : public DebianAppTest, public ::testing::WithParamInterface<DebianApp> {};

TEST_P(DebianDrawnTitleBar, APressOnItsCloseButtonsPaddingIsARedDotClickAndQuitsIt) {
  if (!std::filesystem::exists(GetParam().program))
    GTEST_SKIP() << GetParam().program << " is not installed (optional)";
  const std::string bus = startSessionBus();
  RealDesktop* desktop = nullptr;
  const xcb_window_t window = launchApp(GetParam().program, bus, desktop, {"live = true", "arm = *", "mode = red-dot"});
  ASSERT_NE(window, 0u);
  const std::optional<platform::Rect> button = placedButton(*desktop, window, 10s);
  ASSERT_TRUE(button) << "no close button placed\n" << desktop->log();
  const platform::Rect client = X11Truth(connection(), session().root()).clientGeometry(window).value();
  EXPECT_NEAR(button->origin.x + button->size.width, client.origin.x + client.size.width, 24);
  EXPECT_LT(button->origin.y - client.origin.y, 24);
  RecordProperty("round_trips", desktop->x11().lastDrawnTitleBarRoundTrips());

  // 15 pixels left of its centre: on libadwaita's 34-pixel round button, past the 24-pixel icon GTK 4 gives (and the
  // 2-point margin around it).
  const platform::Point centre = RealDesktop::centre(*button);
  XTestInput(connection(), session().root()).click({centre.x - 15, centre.y});
  ASSERT_TRUE(desktop->waitForLog("red dot clicked — ", 3s)) << desktop->log();
  EXPECT_TRUE(desktop->runUntil([&] { return desktop->x11().mirror().find(window) == nullptr; }, 5s)) << desktop->log();
  EXPECT_TRUE(desktop->runUntil([&] { return !app_->running(); }, 10s)) << "still running\n" << desktop->log();
}

INSTANTIATE_TEST_SUITE_P(Installed, DebianDrawnTitleBar,
                         ::testing::Values(DebianApp{"Gedit", "/usr/bin/gedit"},
                                           DebianApp{"TextEditor", "/usr/bin/gnome-text-editor"},
                                           DebianApp{"Calculator", "/usr/bin/gnome-calculator"}),
                         [](const ::testing::TestParamInfo<DebianApp>& info) { return std::string(info.param.name); });

// GTK 3 with libhandy (Evince) shows no window controls through AT-SPI: no place, and still its close counts.
TEST_F(DebianAppTest, EvincesCloseCountsInLastWindowModeWithoutAPlace) {
  if (!std::filesystem::exists("/usr/bin/evince")) GTEST_SKIP() << "evince is not installed (optional)";
  const std::string bus = startSessionBus();
  RealDesktop* desktop = nullptr;
  // Sped up past the guard against closes just after attaching, which a close with no red-dot press does not pass.
  const xcb_window_t window = launchApp("/usr/bin/evince", bus, desktop, {"live = true", "arm = *"}, 10);
  ASSERT_NE(window, 0u);
  bool settled = false;
  desktop->platform().mainQueue->asyncAfter(platform::Duration::seconds(6), [&] { settled = true; });
  ASSERT_TRUE(desktop->runUntil([&] { return settled; }, 3s));
  // Read and answered: nothing usable.
  EXPECT_FALSE(desktop->closeButton(window)) << desktop->log();
  X11Truth(connection(), session().root()).requestClose(window);
  // Counted either way: asked to quit, or found gone (Evince quits with its last window) before it was asked.
  EXPECT_TRUE(desktop->runUntil(
      [&] {
        const std::string log = desktop->log();
        return log.find("→ QUITTING") != std::string::npos ||
               log.find("quit on its own while a close was in flight") != std::string::npos;
      },
      5s))
      << desktop->log();
  EXPECT_TRUE(desktop->runUntil([&] { return !app_->running(); }, 10s)) << "still running\n" << desktop->log();
}

INSTANTIATE_TEST_SUITE_P(Toolkits, DrawnTitleBar, ::testing::ValuesIn(builtToolkits()),
                         [](const ::testing::TestParamInfo<Toolkit>& info) { return std::string(info.param.name); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DrawnTitleBar);

}  // namespace
}  // namespace dowsel::testing::x11
