// What a user does on a real desktop, and what then happens to the processes: each story ends in whether the app
// is still running.
#include <gtest/gtest.h>

#include "real_desktop.h"
#include "test_client.h"
#include "x11_truth.h"
#include "xtest_input.h"

namespace dowsel::testing::x11 {
namespace {

using namespace std::chrono_literals;

std::size_t occurrences(const std::string& text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

// What the backend had sent when a window's removal reached the observers.
struct RemovalSeen {
  const platform::x11::X11Desktop* x11;
  std::optional<std::uint64_t> requestsSent;
};

void noteRequestsSent(platform::Observer&, const platform::Element&, const std::string&, void* context) {
  auto* seen = static_cast<RemovalSeen*>(context);
  seen->requestsSent = seen->x11->requestsSent();
}

class X11Story : public X11Test {
 protected:
  X11Session::Options sessionOptions() const override {
    X11Session::Options options;
    options.rcXml = X11Session::closeWithModifiersRcXml();
    return options;
  }

  // Dowsel over the session, already watching the app.
  std::unique_ptr<RealDesktop> watch(TestClient& app, const std::vector<std::string>& settings, double speed = 1) {
    auto desktop = std::make_unique<RealDesktop>(session(), speed);
    desktop->writeSettings(settings);
    desktop->startEngine();
    EXPECT_TRUE(desktop->waitForWatcher(app.pid(), 3s)) << desktop->log();
    return desktop;
  }

  // A real press on the window's close button, as the backend computes it.
  void pressCloseButton(RealDesktop& desktop, xcb_window_t window, const std::vector<Modifier>& held = {}) {
    ASSERT_TRUE(desktop.runUntil([&] { return desktop.closeButton(window).has_value(); }, 2s));
    XTestInput(connection(), session().root()).click(RealDesktop::centre(*desktop.closeButton(window)), held);
  }
};

TEST_F(X11Story, TheLastWindowClosedWithTheMouseQuitsTheApp) {
  TestClient app(session(), {.windowClass = "Notes", .linger = true});
  const xcb_window_t window = app.open(WindowKind::normal, "title=Draft");
  auto desktop = watch(app, {"live = true", "arm = *"});
  pressCloseButton(*desktop, window);
  ASSERT_TRUE(desktop->waitForLog("→ QUITTING Notes — terminate() returned true", 3s)) << desktop->log();
  ASSERT_TRUE(desktop->runUntil([&] { return !app.process().running(); }, 3s))
      << app.process().transcript() << desktop->log();
  EXPECT_TRUE(app.waitForLine("exiting sigterm", 0ms));
  EXPECT_TRUE(desktop->waitForLog("   Notes quit cleanly", 4s)) << desktop->log();
}

TEST_F(X11Story, OneOfTwoWindowsClosedKeepsTheApp) {
  TestClient app(session(), {.windowClass = "Notes", .linger = true});
  const xcb_window_t first = app.open(WindowKind::normal, "x=60 y=60 w=300 h=200 title=One");
  app.open(WindowKind::normal, "x=640 y=480 w=300 h=200 title=Two");
  auto desktop = watch(app, {"live = true", "arm = *"});
  pressCloseButton(*desktop, first);
  ASSERT_TRUE(desktop->waitForLog("→ mode last-window: no action", 3s)) << desktop->log();
  EXPECT_TRUE(app.process().running());
  EXPECT_EQ(desktop->log().find("QUITTING"), std::string::npos);
}

TEST_F(X11Story, RedDotModeQuitsWithAWindowLeftAskingItToCloseFirst) {
  TestClient app(session(), {.windowClass = "Notes", .linger = true});
  const xcb_window_t first = app.open(WindowKind::normal, "x=60 y=60 w=300 h=200 title=One");
  const xcb_window_t second = app.open(WindowKind::normal, "x=640 y=480 w=300 h=200 title=Two");
  auto desktop = watch(app, {"live = true", "arm = *", "mode = red-dot"});
  pressCloseButton(*desktop, first);
  ASSERT_TRUE(desktop->waitForLog("→ QUITTING Notes — terminate() returned true", 3s)) << desktop->log();
  // The window left is asked to close as a taskbar asks; once it has gone, the app is asked to quit.
  EXPECT_TRUE(app.waitForLine("delete-request " + hex(second))) << app.process().transcript();
  ASSERT_TRUE(desktop->runUntil([&] { return !app.process().running(); }, 3s))
      << app.process().transcript() << desktop->log();
  EXPECT_TRUE(app.waitForLine("exiting sigterm", 0ms));
}

TEST_F(X11Story, ShiftHeldKeepsTheApp) {
  TestClient app(session(), {.windowClass = "Notes", .linger = true});
  const xcb_window_t window = app.open(WindowKind::normal, "title=Draft");
  auto desktop = watch(app, {"live = true", "arm = *"});
  pressCloseButton(*desktop, window, {Modifier::shift});
  ASSERT_TRUE(desktop->waitForLog("→ no action (shift held — close without quitting)", 3s)) << desktop->log();
  EXPECT_TRUE(app.process().running());
}

TEST_F(X11Story, ExcludedAndNeverQuitAppsAreKept) {
  struct Case {
    const char* windowClass;
    std::vector<std::string> settings;
    const char* line;
  };
  const Case cases[] = {
      {"Notes", {"live = true", "arm = *", "exclude = Notes"}, "→ excluded by config"},
      {"com.apple.finder", {"live = true", "arm = *"}, "→ EXCLUDED (never-quit list)"},
      {"Notes", {"live = true", "arm = Mail"}, "→ dry run (Notes is not armed)"},
  };
  for (const Case& c : cases) {
    TestClient app(session(), {.windowClass = c.windowClass, .linger = true});
    const xcb_window_t window = app.open(WindowKind::normal, "title=Kept");
    auto desktop = watch(app, c.settings);
    pressCloseButton(*desktop, window);
    ASSERT_TRUE(desktop->waitForLog(c.line, 3s)) << desktop->log();
    EXPECT_TRUE(app.process().running()) << c.line;
  }
}

// The 20-second watch runs eight times as fast here; the app is never forced.
TEST_F(X11Story, AnAppThatIgnoresTheRequestIsLeftRunning) {
  TestClient app(session(), {.windowClass = "Stubborn", .linger = true, .ignoreSigterm = true});
  const xcb_window_t window = app.open(WindowKind::normal, "title=Draft");
  auto desktop = watch(app, {"live = true", "arm = *"}, 8);
  pressCloseButton(*desktop, window);
  ASSERT_TRUE(desktop->waitForLog("→ QUITTING Stubborn — terminate() returned true", 3s)) << desktop->log();
  EXPECT_TRUE(app.waitForLine("sigterm ignored"));
  ASSERT_TRUE(desktop->waitForLog("Stubborn is still running after 20s — it declined the quit. Left alone.", 5s))
      << desktop->log();
  EXPECT_TRUE(app.process().running());
}

TEST_F(X11Story, AnAppWithUnsavedChangesAsksTheUserAndStays) {
  TestClient app(session(), {.windowClass = "Editor", .linger = true});
  const xcb_window_t first = app.open(WindowKind::normal, "x=60 y=60 w=300 h=200 title=Saved");
  const xcb_window_t second = app.open(WindowKind::normal, "x=640 y=480 w=300 h=200 title=Unsaved");
  auto desktop = watch(app, {"live = true", "arm = *", "mode = red-dot"}, 8);
  pressCloseButton(*desktop, first);
  ASSERT_TRUE(app.waitForLine("closed " + hex(first)));
  app.setUnsaved(true);
  ASSERT_TRUE(desktop->waitForLog("→ QUITTING Editor — terminate() returned true", 3s)) << desktop->log();
  EXPECT_TRUE(app.waitForLine("refused " + hex(second))) << app.process().transcript();
  ASSERT_TRUE(desktop->waitForLog("Editor is still running after 20s — it declined the quit. Left alone.", 5s))
      << desktop->log();
  EXPECT_TRUE(app.process().running());
  EXPECT_FALSE(app.waitForLine("exiting", 0ms)) << "never signalled while a window stays";
}

TEST_F(X11Story, AnAppThatQuitsByItselfQuitOnItsOwn) {
  TestClient app(session(), {.windowClass = "Viewer"});  // exits with its last window
  const xcb_window_t window = app.open(WindowKind::normal, "title=Picture");
  auto desktop = watch(app, {"live = true", "arm = *"});
  pressCloseButton(*desktop, window);
  ASSERT_TRUE(desktop->waitForLog("Viewer quit on its own", 3s)) << desktop->log();
  EXPECT_TRUE(app.waitForLine("exiting last-window"));
}

TEST_F(X11Story, TheFileManagerThatDrawsTheDesktopIsNeverQuit) {
  TestClient files(session(), {.windowClass = "Files", .linger = true});
  files.open(WindowKind::desktop);
  const xcb_window_t folder = files.open(WindowKind::normal, "title=Home");
  auto desktop = std::make_unique<RealDesktop>(session());
  desktop->writeSettings({"live = true", "arm = *"});
  desktop->startEngine();
  pressCloseButton(*desktop, folder);
  ASSERT_TRUE(files.waitForLine("closed " + hex(folder)));
  EXPECT_FALSE(desktop->runUntil([&] { return !files.process().running(); }, 1s));
  EXPECT_FALSE(desktop->engine().watchers().contains(files.pid()));
  EXPECT_EQ(desktop->log().find("Files"), std::string::npos) << desktop->log();
}

TEST_F(X11Story, AWindowMovedAndResizedIsClosedAtItsNewPlace) {
  TestClient app(session(), {.windowClass = "Notes", .linger = true});
  const xcb_window_t window = app.open(WindowKind::normal, "x=100 y=100 w=300 h=200 title=Wandering");
  auto desktop = watch(app, {"live = true", "arm = *"});
  X11Truth truth(connection(), session().root());
  truth.requestMoveResize(window, {{640, 420}, {500, 320}});
  ASSERT_TRUE(desktop->runUntil(
      [&] {
        const auto* managed = desktop->x11().mirror().find(window);
        return managed != nullptr && managed->frameRect == truth.frameWindowGeometry(window) &&
               managed->frameRect.size.width > 500;
      },
      3s));
  pressCloseButton(*desktop, window);
  ASSERT_TRUE(desktop->waitForLog("red dot clicked — Notes \"Wandering\"  (cached)", 3s)) << desktop->log();
  EXPECT_TRUE(desktop->waitForLog("→ QUITTING Notes", 3s)) << desktop->log();
}

// Ten windows closed with the mouse one by one, front first: nine decisions of no action, then the quit. What is
// counted for each close: every X request the backend sends from the moment the window's removal reaches the
// observers up to the decision's line (for the last window, up to the termination request's). The mirror's own reads
// for the removal (_NET_CLIENT_LIST and the like) are done by then: the notifications go out only after them, and
// the test's observer, made before the engine's, hears first. Meanwhile the X events that follow the removal wait
// unread, so the mirror reading more of the server later is not counted either: what is left is the engine's
// work on the removal, the batch, the decision and the termination.
TEST_F(X11Story, DecidingAfterEachOfTenClosesAsksTheServerNothing) {
  TestClient app(session(), {.windowClass = "Notes", .linger = true});
  std::vector<xcb_window_t> windows;
  for (int i = 0; i < 10; ++i) {
    const std::string place = "x=" + std::to_string(40 + 60 * i) + " y=" + std::to_string(40 + 50 * i);
    windows.push_back(app.open(WindowKind::normal, place + " w=300 h=200 title=Page"));
  }
  RealDesktop desktop(session());
  std::vector<RemovalSeen> removals(windows.size(), RemovalSeen{&desktop.x11(), std::nullopt});
  platform::ObserverCreation observer = desktop.platform().accessibility->createObserver(app.pid(), noteRequestsSent);
  ASSERT_NE(observer.observer, nullptr);
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const platform::Element window = platform::x11::elementFor({platform::x11::ObjectKind::window, windows[i]});
    ASSERT_EQ(observer.observer->addNotification(window, "AXUIElementDestroyed", &removals[i]),
              platform::axerror::success);
  }
  desktop.platform().runLoop->addSource(observer.observer->runLoopSource());
  desktop.writeSettings({"live = true", "arm = *"});
  desktop.startEngine();
  ASSERT_TRUE(desktop.waitForWatcher(app.pid(), 3s)) << desktop.log();

  for (std::size_t closed = 1; closed <= windows.size(); ++closed) {
    const std::size_t front = windows.size() - closed;
    const bool last = front == 0;
    pressCloseButton(desktop, windows[front]);
    ASSERT_TRUE(desktop.runUntil([&] { return removals[front].requestsSent.has_value(); }, 3s)) << desktop.log();
    const std::string decided = last ? "→ QUITTING Notes — terminate() returned true" : "→ mode last-window: no action";
    ASSERT_TRUE(desktop.runQueueUntil([&] { return occurrences(desktop.log(), decided) == (last ? 1 : closed); }, 3s))
        << desktop.log();
    EXPECT_EQ(desktop.x11().requestsSent() - *removals[front].requestsSent, 0u) << closed << " windows closed";
  }
  ASSERT_TRUE(desktop.runUntil([&] { return !app.process().running(); }, 3s))
      << app.process().transcript() << desktop.log();
  EXPECT_TRUE(app.waitForLine("exiting sigterm", 0ms));
}

// Alt+F4: openbox closes the window, but nothing pressed its close button.
TEST_F(X11Story, AWindowClosedByTheKeyboardIsNoRedDotClick) {
  TestClient app(session(), {.windowClass = "Notes", .linger = true});
  app.open(WindowKind::normal, "x=60 y=60 w=300 h=200 title=One");
  const xcb_window_t second = app.open(WindowKind::normal, "x=640 y=480 w=300 h=200 title=Two");
  auto desktop = watch(app, {"live = true", "arm = *", "mode = red-dot"});
  X11Truth truth(connection(), session().root());
  truth.requestActivate(second);
  ASSERT_TRUE(truth.waitUntil([&] { return truth.activeWindow() == second; }, 2s));
  XTestInput(connection(), session().root()).pressKeys({"Alt_L", "F4"});
  ASSERT_TRUE(app.waitForLine("closed " + hex(second))) << app.process().transcript();
  ASSERT_TRUE(desktop->waitForLog("window closed  ←  not the red dot", 3s)) << desktop->log();
  EXPECT_EQ(desktop->log().find("red dot clicked"), std::string::npos);
  EXPECT_TRUE(app.process().running());
}

// The app's own Ctrl+W: no press on a close button, so no red-dot click.
TEST_F(X11Story, AWindowTheAppClosesItselfIsNoRedDotClick) {
  TestClient app(session(), {.windowClass = "Notes", .linger = true});
  const xcb_window_t first = app.open(WindowKind::normal, "x=60 y=60 w=300 h=200 title=One");
  app.open(WindowKind::normal, "x=640 y=480 w=300 h=200 title=Two");
  auto desktop = watch(app, {"live = true", "arm = *", "mode = red-dot"});
  app.close(first);
  ASSERT_TRUE(desktop->waitForLog("window closed  ←  not the red dot", 3s)) << desktop->log();
  EXPECT_EQ(desktop->log().find("QUITTING"), std::string::npos);
  EXPECT_EQ(desktop->log().find("red dot clicked"), std::string::npos);
  EXPECT_TRUE(app.process().running());
}

// A tiling manager draws no close button: the window still has one, with no place, so its close by the keyboard
// counts and the app's last window closed quits it.
class X11TilingStory : public X11Story {
 protected:
  X11Session::Options sessionOptions() const override {
    X11Session::Options options;
    options.manager = "i3";
    return options;
  }
};

TEST_F(X11TilingStory, UnderI3TheLastWindowClosedByTheKeyboardQuitsTheApp) {
  TestClient app(session(), {.windowClass = "Notes", .linger = true});
  const xcb_window_t window = app.open(WindowKind::normal, "title=Draft");
  // Sped up past the guard against closes just after attaching, which a close by the keyboard does not pass.
  auto desktop = watch(app, {"live = true", "arm = *"}, 10);
  EXPECT_FALSE(desktop->closeButton(window));
  bool settled = false;
  desktop->platform().mainQueue->asyncAfter(platform::Duration::seconds(6), [&] { settled = true; });
  ASSERT_TRUE(desktop->runUntil([&] { return settled; }, 3s));
  X11Truth truth(connection(), session().root());
  truth.requestActivate(window);
  ASSERT_TRUE(truth.waitUntil([&] { return truth.activeWindow() == window; }, 2s));
  XTestInput(connection(), session().root()).pressKeys({"Alt_L", "Shift_L", "q"});
  ASSERT_TRUE(app.waitForLine("closed " + hex(window))) << app.process().transcript();
  ASSERT_TRUE(desktop->waitForLog("undetermined — close button has no frame", 3s)) << desktop->log();
  ASSERT_TRUE(desktop->waitForLog("→ QUITTING Notes", 3s)) << desktop->log();
  EXPECT_TRUE(desktop->runUntil([&] { return !app.process().running(); }, 3s)) << desktop->log();
}

}  // namespace
}  // namespace dowsel::testing::x11
