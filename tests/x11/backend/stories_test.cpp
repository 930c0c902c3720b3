// What a user does on a real desktop, and what then happens to the processes: each story ends in whether the app
// is still running.
#include <gtest/gtest.h>

#include <filesystem>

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
  ASSERT_TRUE(desktop->waitForLog("Stubborn is still running after 20s — it declined the quit. Left alone.", 5s))
      << desktop->log();
  EXPECT_TRUE(app.waitForLine("sigterm ignored"));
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

// What Dowsel does to a process once it has decided to quit its app: it closes the app's windows and waits for it
// to end by itself; it asks again only the politest way the app offers, and a process the server does not name as
// a window's own client it never signals at all.
class X11QuitStory : public X11Story {
 protected:
  // The engine's watcher of the app named so, once it watches one: for an app whose process Dowsel does not know.
  static std::optional<platform::ProcessId> watcherNamed(RealDesktop& desktop, std::string_view name,
                                                         milliseconds within = 3s) {
    std::optional<platform::ProcessId> found;
    desktop.runUntil(
        [&] {
          for (const auto& [pid, watcher] : desktop.engine().watchers()) {
            if (watcher->name() == name) found = pid;
          }
          return found.has_value();
        },
        within);
    return found;
  }
};

TEST_F(X11QuitStory, AnAppSavingOnItsWayOutIsGivenTheTimeAndNeverSignalled) {
  const std::string saved = session().home() + "/session-saved";
  TestClient app(session(), {.windowClass = "Browser", .exitLate = 1500ms, .savePath = saved});
  const xcb_window_t window = app.open(WindowKind::normal, "title=Tabs");
  auto desktop = watch(app, {"live = true", "arm = *"});
  pressCloseButton(*desktop, window);
  ASSERT_TRUE(desktop->waitForLog("→ QUITTING Browser — terminate() returned true", 3s)) << desktop->log();
  ASSERT_TRUE(desktop->waitForLog("   Browser quit cleanly", 6s)) << app.process().transcript() << desktop->log();
  EXPECT_TRUE(app.waitForLine("exiting late", 0ms)) << app.process().transcript();
  EXPECT_TRUE(std::filesystem::exists(saved));
  EXPECT_EQ(app.process().transcript().find("sigterm"), std::string::npos) << app.process().transcript();
}

// SIGTERM at its default action would kill it: that is never sent.
TEST_F(X11QuitStory, AnAppThatDoesNotHandleSigtermAndHasNoBusQuitIsLeftRunning) {
  TestClient app(session(), {.windowClass = "Plain", .linger = true, .handlesSigterm = false});
  const xcb_window_t window = app.open(WindowKind::normal, "title=Work");
  auto desktop = watch(app, {"live = true", "arm = *"}, 4);
  pressCloseButton(*desktop, window);
  ASSERT_TRUE(desktop->waitForLog("→ QUITTING Plain — terminate() returned true", 3s)) << desktop->log();
  ASSERT_TRUE(desktop->waitForLog("   Plain offers no polite way to quit — it declined the quit. Left alone.", 3s))
      << desktop->log();
  EXPECT_TRUE(app.process().running());
}

// The app closes its other window on Dowsel's request and so ends: that close is the quit's, not the app's doing.
TEST_F(X11QuitStory, ARedDotQuitThatClosesTheOtherWindowIsLoggedAsOneQuit) {
  TestClient app(session(), {.windowClass = "Notes"});  // exits with its last window
  const xcb_window_t first = app.open(WindowKind::normal, "x=60 y=60 w=300 h=200 title=One");
  const xcb_window_t second = app.open(WindowKind::normal, "x=640 y=480 w=300 h=200 title=Two");
  auto desktop = watch(app, {"live = true", "arm = *", "mode = red-dot"});
  pressCloseButton(*desktop, first);
  ASSERT_TRUE(desktop->waitForLog("→ QUITTING Notes — terminate() returned true", 3s)) << desktop->log();
  ASSERT_TRUE(desktop->waitForLog("   Notes quit cleanly", 4s)) << desktop->log();
  EXPECT_TRUE(app.waitForLine("closed " + hex(second), 0ms)) << app.process().transcript();
  const std::string log = desktop->log();
  EXPECT_EQ(log.find("quit on its own"), std::string::npos) << log;
  EXPECT_EQ(occurrences(log, "window closed"), 1u) << log;
}

// Three windows; the third keeps its unsaved work and stays: the app is not asked again while it is open.
TEST_F(X11QuitStory, AnAppIsNeverSignalledWhileAWindowStaysOpen) {
  TestClient app(session(), {.windowClass = "Editor", .linger = true});
  const xcb_window_t first = app.open(WindowKind::normal, "x=40 y=40 w=300 h=200 title=One");
  const xcb_window_t second = app.open(WindowKind::normal, "x=400 y=300 w=300 h=200 title=Two");
  const xcb_window_t third = app.open(WindowKind::normal, "x=800 y=600 w=300 h=200 unsaved=on title=Three");
  auto desktop = watch(app, {"live = true", "arm = *", "mode = red-dot"}, 8);
  pressCloseButton(*desktop, first);
  ASSERT_TRUE(desktop->waitForLog("→ QUITTING Editor — terminate() returned true", 3s)) << desktop->log();
  ASSERT_TRUE(desktop->waitForLog("Editor is still running after 20s — it declined the quit. Left alone.", 10s))
      << desktop->log();
  EXPECT_TRUE(app.waitForLine("closed " + hex(second), 0ms)) << app.process().transcript();
  EXPECT_TRUE(app.waitForLine("refused " + hex(third), 0ms)) << app.process().transcript();
  EXPECT_EQ(app.process().transcript().find("sigterm"), std::string::npos) << app.process().transcript();
  EXPECT_TRUE(app.process().running());
}

// Its WM_CLIENT_MACHINE is another host's: the pid the server names is not the app's to signal.
TEST_F(X11QuitStory, AnAppOfAnotherMachineHasOnlyItsWindowsClosed) {
  TestClient app(session(), {.windowClass = "Faraway", .linger = true, .clientMachine = "elsewhere.example.org"});
  const xcb_window_t first = app.open(WindowKind::normal, "x=60 y=60 w=300 h=200 title=One");
  const xcb_window_t second = app.open(WindowKind::normal, "x=640 y=480 w=300 h=200 title=Two");
  auto desktop = std::make_unique<RealDesktop>(session());
  desktop->writeSettings({"live = true", "arm = *", "mode = red-dot"});
  desktop->startEngine();
  ASSERT_TRUE(watcherNamed(*desktop, "Faraway")) << desktop->log();
  EXPECT_FALSE(desktop->engine().watchers().contains(app.pid()));
  pressCloseButton(*desktop, first);
  ASSERT_TRUE(desktop->waitForLog("→ QUITTING Faraway — terminate() returned true", 3s)) << desktop->log();
  ASSERT_TRUE(desktop->waitForLog("   Faraway quit cleanly", 7s)) << desktop->log();
  EXPECT_TRUE(app.waitForLine("closed " + hex(second), 0ms)) << app.process().transcript();
  EXPECT_EQ(app.process().transcript().find("sigterm"), std::string::npos) << app.process().transcript();
  EXPECT_TRUE(app.process().running());
}

class X11TcpQuitStory : public X11QuitStory {
 protected:
  X11Session::Options sessionOptions() const override {
    X11Session::Options options = X11QuitStory::sessionOptions();
    options.listenTcp = true;
    return options;
  }
};

// Over TCP the server cannot name the client's process; the pid the window claims is a bystander's.
TEST_F(X11TcpQuitStory, AClientOverTcpNamingABystanderNeverGetsTheBystanderSignalled) {
  auto bystander = session().launch({"sleep", "60"});
  TestClient app(session(), {.windowClass = "Remote",
                             .linger = true,
                             .netPid = bystander->pid(),
                             .display = "127.0.0.1:" + std::to_string(session().displayNumber())});
  const xcb_window_t window = app.open(WindowKind::normal, "title=Over the wire");
  auto desktop = std::make_unique<RealDesktop>(session());
  desktop->writeSettings({"live = true", "arm = *"});
  desktop->startEngine();
  const std::optional<platform::ProcessId> remote = watcherNamed(*desktop, "Remote");
  ASSERT_TRUE(remote) << desktop->log();
  EXPECT_NE(*remote, bystander->pid());
  pressCloseButton(*desktop, window);
  ASSERT_TRUE(desktop->waitForLog("→ QUITTING Remote — terminate() returned true", 3s)) << desktop->log();
  ASSERT_TRUE(desktop->waitForLog("   Remote quit cleanly", 4s)) << desktop->log();
  EXPECT_TRUE(bystander->running());
  EXPECT_TRUE(app.process().running());
  EXPECT_EQ(app.process().transcript().find("sigterm"), std::string::npos) << app.process().transcript();
}

}  // namespace
}  // namespace dowsel::testing::x11
