// What a user does on a real desktop, and what then happens to the processes: each story ends in whether the app
// is still running.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include <filesystem>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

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

  // Moves the pointer there and waits, bounded, until the server finds that top-level window under it.
  bool pointerOver(XTestInput& input, const platform::Point& at, xcb_window_t topLevel) {
    input.movePointer(at);
    X11Truth truth(connection(), session().root());
    return truth.waitUntil(
        [&] {
          xcb_query_pointer_reply_t* pointer =
              xcb_query_pointer_reply(connection(), xcb_query_pointer(connection(), session().root()), nullptr);
          const xcb_window_t under = pointer != nullptr ? pointer->child : XCB_NONE;
          std::free(pointer);
          return under != XCB_NONE && under == topLevel;
        },
        2s);
  }

  // Whether the window manager shows where a normal window's close button is (a tiling one does not).
  virtual bool placesCloseButtons() const { return true; }

  // Dowsel over the session, already watching the app: every window the app opened listed by openbox and read by
  // the backend (a normal one with its close button) before Dowsel starts, then tracked by the app's watcher.
  std::unique_ptr<RealDesktop> watch(TestClient& app, const std::vector<std::string>& settings, double speed = 1) {
    auto desktop = std::make_unique<RealDesktop>(session(), speed);
    const auto read = [&] {
      for (const auto& [window, kind] : app.windows()) {
        const platform::x11::ManagedWindow* managed = desktop->x11().mirror().find(window);
        if (managed == nullptr || !managed->listed) return false;
        if (kind == WindowKind::normal && placesCloseButtons() && !desktop->closeButton(window)) return false;
      }
      return true;
    };
    EXPECT_TRUE(desktop->runUntil(read, 3s)) << "the backend did not read every window of the app";
    desktop->writeSettings(settings);
    desktop->startEngine();
    EXPECT_TRUE(desktop->waitForWatcher(app.pid(), 3s)) << desktop->log();
    EXPECT_TRUE(desktop->runUntil(
        [&] {
          const auto watcher = desktop->engine().watchers().find(app.pid());
          return watcher != desktop->engine().watchers().end() &&
                 watcher->second->trackedWindowCount() == app.windows().size();
        },
        3s))
        << desktop->log();
    return desktop;
  }

  // Does a step of the session's on a thread of its own while Dowsel's loop runs, as it runs on a desktop: it sees
  // every state the step goes through. Not for a step that starts a program to outlive it (a child gets SIGTERM
  // when the thread that started it ends).
  void whileDowselRuns(RealDesktop& desktop, const std::function<void()>& step) {
    std::atomic<bool> done = false;
    std::thread thread([&] {
      step();
      done = true;
    });
    const bool finished = desktop.runUntil([&] { return done.load(); }, 20s);
    thread.join();
    ASSERT_TRUE(finished);
  }

  // Whether the log tells of a window closed, or the app ends, within the time a decision would take to come.
  bool aCloseIsTold(RealDesktop& desktop, TestClient& app) {
    return desktop.runUntil(
        [&] { return desktop.log().find("closed  ←") != std::string::npos || !app.process().running(); }, 1s);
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

// The server takes in a client's end a moment after its process has gone: an app that quits with its window open
// (its own Quit, or its last window closed by the keyboard) has ended before its window goes. The window's close is
// told first, as on any desktop, so the log tells of the quit with the close in flight. A window that outlives its
// process (the server slower still, or a child holding the connection) holds the termination only for a while.
TEST_F(X11Story, AnAppEndingBeforeTheServerDropsItsWindowIsToldAfterTheWindow) {
  struct Case {
    const char* what;
    bool serverGoesOn;  // right after the backend took in the process's end
  };
  const Case cases[] = {{"the window destroyed a moment later", true}, {"the window outliving the process", false}};
  for (const Case& c : cases) {
    TestClient app(session(), {.windowClass = "Viewer", .linger = true});
    app.open(WindowKind::normal, "title=Picture");
    auto desktop = watch(app, {"live = true", "arm = *"});
    // The server stopped: the app's end waits there, while its process is gone.
    session().pauseServer(true);
    app.quit();
    const std::optional<int> exit = app.process().waitForExit(3s);
    // The backend has taken in the process's end (its pidfd), not yet the window's.
    const bool endSeen = desktop->runUntil(
        [&] {
          const auto& apps = desktop->x11().applications();
          const auto found = apps.find(app.pid());
          return found == apps.end() || found->second.terminated;
        },
        3s);
    const auto unwatched = [&] { return !desktop->engine().watchers().contains(app.pid()); };
    const bool toldWhileStopped = !c.serverGoesOn && desktop->runUntil(unwatched, 3s);
    session().pauseServer(false);
    ASSERT_TRUE(exit.has_value()) << c.what << app.process().transcript();
    ASSERT_TRUE(endSeen) << c.what;
    if (c.serverGoesOn) {
      EXPECT_TRUE(desktop->waitForLog("Viewer quit on its own while a close was in flight — nothing to do", 3s))
          << c.what << desktop->log();
      EXPECT_TRUE(desktop->runUntil(unwatched, 3s)) << c.what;
    } else {
      EXPECT_TRUE(toldWhileStopped) << c.what;
    }
    EXPECT_EQ(desktop->log().find("closed  ←"), std::string::npos) << c.what << desktop->log();
  }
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
  ASSERT_TRUE(desktop.runUntil([&] { return desktop.windowsOf(app.pid()).size() == windows.size(); }, 3s));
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

// A tiling manager draws no close button: the window still has one, with no place, so its close by the keyboard
// counts and the app's last window closed quits it.
class X11TilingStory : public X11Story {
 protected:
  X11Session::Options sessionOptions() const override {
    X11Session::Options options;
    options.manager = "i3";
    return options;
  }
  bool placesCloseButtons() const override { return false; }
};

// pekwm frames and manages windows yet lists none in _NET_CLIENT_LIST: its windows are found through its frames.
class X11UnlistingManagerStory : public X11Story {
 protected:
  X11Session::Options sessionOptions() const override {
    X11Session::Options options;
    options.manager = "pekwm";
    return options;
  }
  bool placesCloseButtons() const override { return false; }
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

// An app that hides its only window to the tray by itself has closed nothing: it keeps running, and the window it
// shows again is the same window, whose red dot then quits it.
TEST_F(X11Story, AnAppThatHidesItsOnlyWindowIsKeptAndShowsTheSameWindowAgain) {
  TestClient app(session(), {.windowClass = "Chat", .linger = true});
  const xcb_window_t window = app.open(WindowKind::normal, "x=100 y=100 w=300 h=200 title=Contacts");
  auto desktop = watch(app, {"live = true", "arm = *"});
  app.withdraw(window);
  ASSERT_TRUE(desktop->runUntil([&] { return desktop->windowsOf(app.pid()).empty(); }, 3s));
  EXPECT_FALSE(aCloseIsTold(*desktop, app)) << desktop->log();

  app.show(window);
  ASSERT_TRUE(desktop->runUntil(
      [&] { return desktop->windowsOf(app.pid()) == std::vector<platform::WindowID>{window}; }, 3s));
  pressCloseButton(*desktop, window);
  ASSERT_TRUE(desktop->waitForLog("red dot clicked — Chat \"Contacts\"", 3s)) << desktop->log();
  ASSERT_TRUE(desktop->waitForLog("→ QUITTING Chat — terminate() returned true", 3s)) << desktop->log();
  // The app is given its 2 s to end by itself before SIGTERM reaches it.
  ASSERT_TRUE(desktop->runUntil([&] { return !app.process().running(); }, 5s)) << desktop->log();
  EXPECT_TRUE(app.waitForLine("exiting sigterm", 0ms));
}

// An app that lingers in the tray hides its window when asked to close it. A press on the red dot is the user's
// close, so the app quits; the keyboard's Alt+F4 presses nothing, so the hidden window is no close.
TEST_F(X11Story, AnAppThatHidesOnCloseQuitsOnlyByItsRedDot) {
  struct Case {
    const char* what;
    bool redDot;
  };
  const Case cases[] = {{"the red dot pressed", true}, {"Alt+F4", false}};
  for (const Case& c : cases) {
    TestClient app(session(), {.windowClass = "Tray", .linger = true, .withdrawOnClose = true});
    const xcb_window_t window = app.open(WindowKind::normal, "x=100 y=100 w=300 h=200 title=Feeds");
    auto desktop = watch(app, {"live = true", "arm = *"});
    if (c.redDot) {
      pressCloseButton(*desktop, window);
    } else {
      X11Truth truth(connection(), session().root());
      truth.requestActivate(window);
      ASSERT_TRUE(truth.waitUntil([&] { return truth.activeWindow() == window; }, 2s)) << c.what;
      XTestInput(connection(), session().root()).pressKeys({"Alt_L", "F4"});
    }
    ASSERT_TRUE(app.waitForLine("withdrawn " + hex(window))) << c.what << app.process().transcript();
    if (c.redDot) {
      ASSERT_TRUE(desktop->waitForLog("→ QUITTING Tray — terminate() returned true", 3s)) << desktop->log();
      // The app is given its 2 s to end by itself before SIGTERM reaches it.
      ASSERT_TRUE(desktop->runUntil([&] { return !app.process().running(); }, 5s)) << desktop->log();
      EXPECT_TRUE(app.waitForLine("exiting sigterm", 0ms));
    } else {
      EXPECT_FALSE(aCloseIsTold(*desktop, app)) << desktop->log();
    }
  }
}

// The window an app hid on its red dot is closed for Dowsel, and the app quit; the window itself goes only with the
// app. The server hands the gone app's window ids to the next client, as a tray app started again gets: its window
// is the new app's, and the new app is watched.
TEST_F(X11Story, AnAppStartedAgainAfterItsRedDotQuitIsWatched) {
  auto first = std::make_unique<TestClient>(
      session(), TestClient::Options{.windowClass = "Vault", .linger = true, .withdrawOnClose = true});
  const xcb_window_t before = first->open(WindowKind::normal, "x=100 y=100 w=300 h=200 title=Passwords");
  auto desktop = watch(*first, {"live = true", "arm = *"});
  pressCloseButton(*desktop, before);
  ASSERT_TRUE(desktop->waitForLog("→ QUITTING Vault — terminate() returned true", 3s)) << desktop->log();
  ASSERT_TRUE(desktop->runUntil([&] { return !first->process().running(); }, 5s)) << desktop->log();
  ASSERT_TRUE(desktop->waitForLog("   Vault quit cleanly", 3s)) << desktop->log();
  first.reset();
  // Its ids are free once the server has taken in its end.
  X11Truth truth(connection(), session().root());
  ASSERT_TRUE(truth.waitUntil([&] { return !truth.clientGeometry(before); }, 3s));

  TestClient second(session(), {.windowClass = "Vault", .linger = true, .withdrawOnClose = true});
  const xcb_window_t after = second.open(WindowKind::normal, "x=100 y=100 w=300 h=200 title=Passwords");
  ASSERT_EQ(after, before) << "the server gave the new client other ids: the story needs the same";
  ASSERT_TRUE(desktop->waitForWatcher(second.pid(), 3s)) << desktop->log();
  EXPECT_EQ(desktop->windowsOf(second.pid()), std::vector<platform::WindowID>{after});
}

// An app whose first window is a dialog (a first start's notice, an account set-up) is watched from the moment it
// becomes one the user works in, however that happens, and is then quit by its red dot.
TEST_F(X11Story, AnAppThatOpensWithADialogIsWatchedFromItsMainWindow) {
  struct Case {
    const char* what;
    std::string dialog;  // how the first window is opened
    std::function<xcb_window_t(TestClient&, xcb_window_t dialog)> becomeMain;
  };
  const std::string root = hex(session().root());
  const Case cases[] = {
      {"its main window opens", "title=Welcome",
       [](TestClient& app, xcb_window_t dialog) {
         const xcb_window_t main = app.open(WindowKind::normal, "x=300 y=300 w=300 h=200 title=Main");
         app.close(dialog);
         return main;
       }},
      {"its dialog becomes a normal window", "title=Welcome",
       [](TestClient& app, xcb_window_t dialog) {
         app.setType(dialog, "normal");
         return dialog;
       }},
      {"its window stops being transient", "for=" + root + " title=Welcome",
       [](TestClient& app, xcb_window_t dialog) {
         app.setType(dialog, "none");
         app.setTransientFor(dialog, 0);
         return dialog;
       }},
  };
  for (const Case& c : cases) {
    RealDesktop desktop(session());
    desktop.writeSettings({"live = true", "arm = *"});
    desktop.startEngine();
    TestClient app(session(), {.windowClass = "Setup", .linger = true});
    const xcb_window_t dialog = app.open(WindowKind::dialog, c.dialog);
    ASSERT_TRUE(desktop.waitForWindow(dialog, 3s)) << c.what;
    const xcb_window_t main = c.becomeMain(app, dialog);
    ASSERT_TRUE(desktop.waitForWatcher(app.pid(), 3s)) << c.what << desktop.log();
    pressCloseButton(desktop, main);
    ASSERT_TRUE(desktop.waitForLog("→ QUITTING Setup — terminate() returned true", 3s)) << c.what << desktop.log();
    // The app is given its 2 s to end by itself before SIGTERM reaches it.
    ASSERT_TRUE(desktop.runUntil([&] { return !app.process().running(); }, 5s)) << c.what;
    EXPECT_TRUE(app.waitForLine("exiting sigterm", 0ms)) << c.what;
    EXPECT_EQ(occurrences(desktop.log(), "now watching Setup"), 1u) << c.what << desktop.log();
  }
}

// How openbox goes away and comes back: ended, or killed, and started again (with an app closing a window of its
// own in between), or restarting itself.
struct ManagerRestart {
  const char* name;
  int signal;  // 0: `openbox --restart`
};

void PrintTo(const ManagerRestart& restart, std::ostream* out) { *out << restart.name; }

class X11ManagerRestart : public X11Story, public ::testing::WithParamInterface<ManagerRestart> {};

// Every window leaves openbox's list and comes back in a new frame: nothing was closed, no app is quit, and the
// backend follows each window into its new frame, where its red dot still quits it.
TEST_P(X11ManagerRestart, EveryAppIsKeptAndFollowedIntoItsNewFrames) {
  TestClient notes(session(), {.windowClass = "Notes", .linger = true});
  const xcb_window_t page = notes.open(WindowKind::normal, "x=60 y=60 w=300 h=200 title=Page");
  TestClient mail(session(), {.windowClass = "Mail", .linger = true});
  const xcb_window_t inbox = mail.open(WindowKind::normal, "x=600 y=400 w=300 h=200 title=Inbox");
  const xcb_window_t draft = mail.open(WindowKind::normal, "x=640 y=500 w=300 h=200 title=Draft");
  auto desktop = watch(notes, {"live = true", "arm = *"});
  ASSERT_TRUE(desktop->waitForWatcher(mail.pid(), 3s)) << desktop->log();

  if (GetParam().signal == 0) {
    whileDowselRuns(*desktop, [&] { session().restartWindowManager(); });
  } else {
    session().stopWindowManager(GetParam().signal);
    ASSERT_TRUE(desktop->runUntil([&] { return !desktop->x11().windowManagerRuns(); }, 3s));
    mail.close(draft);
    ASSERT_TRUE(desktop->runUntil([&] { return desktop->x11().mirror().find(draft) == nullptr; }, 3s));
    session().startWindowManager();
  }
  X11Truth truth(connection(), session().root());
  const std::vector<xcb_window_t> kept = GetParam().signal == 0 ? std::vector{page, inbox, draft} : std::vector{page, inbox};
  ASSERT_TRUE(desktop->runUntil(
      [&] {
        for (const xcb_window_t w : kept) {
          const platform::x11::ManagedWindow* managed = desktop->x11().mirror().find(w);
          if (managed == nullptr || !managed->listed || managed->frame != truth.frameWindow(w) ||
              managed->frameRect != truth.frameWindowGeometry(w) || !desktop->closeButton(w)) {
            return false;
          }
        }
        return true;
      },
      5s))
      << desktop->log();
  EXPECT_FALSE(aCloseIsTold(*desktop, notes)) << desktop->log();
  EXPECT_TRUE(mail.process().running());
  EXPECT_TRUE(desktop->engine().watchers().contains(notes.pid()));
  EXPECT_TRUE(desktop->engine().watchers().contains(mail.pid()));

  pressCloseButton(*desktop, page);
  ASSERT_TRUE(desktop->waitForLog("→ QUITTING Notes — terminate() returned true", 3s)) << desktop->log();
  // The app is given its 2 s to end by itself before SIGTERM reaches it.
  ASSERT_TRUE(desktop->runUntil([&] { return !notes.process().running(); }, 5s)) << desktop->log();
  EXPECT_TRUE(notes.waitForLine("exiting sigterm", 0ms));
  EXPECT_TRUE(mail.process().running());
}

INSTANTIATE_TEST_SUITE_P(Openbox, X11ManagerRestart,
                         ::testing::Values(ManagerRestart{"EndedAndStartedAgain", SIGTERM},
                                           ManagerRestart{"KilledAndStartedAgain", SIGKILL},
                                           ManagerRestart{"RestartingItself", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// At login Dowsel may start before the window manager: it waits for one, deciding nothing meanwhile, and then
// watches what runs, the apps started before it included.
class X11StoryBeforeTheManager : public X11Story {
 protected:
  X11Session::Options sessionOptions() const override {
    X11Session::Options options = X11Story::sessionOptions();
    options.windowManager = false;
    return options;
  }
};

TEST_F(X11StoryBeforeTheManager, AnAppIsWatchedOnceTheManagerRunsAndNothingIsDecidedBefore) {
  TestClient early(session(), {.windowClass = "Early", .linger = true});
  const xcb_window_t draft = early.open(WindowKind::normal, "x=80 y=80 w=300 h=200 title=Draft");
  const xcb_window_t page = early.open(WindowKind::normal, "x=500 y=300 w=300 h=200 title=Page");
  auto desktop = std::make_unique<RealDesktop>(session());
  desktop->writeSettings({"live = true", "arm = *"});
  desktop->startEngine();
  EXPECT_FALSE(desktop->x11().windowManagerRuns());
  // Unmanaged windows coming and going are no app's closes.
  early.close(draft);
  EXPECT_FALSE(aCloseIsTold(*desktop, early)) << desktop->log();
  EXPECT_FALSE(desktop->engine().watchers().contains(early.pid()));

  session().startWindowManager();
  ASSERT_TRUE(desktop->waitForWatcher(early.pid(), 3s)) << desktop->log();
  pressCloseButton(*desktop, page);
  ASSERT_TRUE(desktop->waitForLog("→ QUITTING Early — terminate() returned true", 3s)) << desktop->log();
  EXPECT_TRUE(desktop->runUntil([&] { return !early.process().running(); }, 5s)) << desktop->log();
}

// Presses of a window that takes them. The backend reads which window that is when it takes the press in, so a story
// that changes the screen after a press waits until the press has been told first.

// Counts the presses the backend has told its monitors; the engine's monitor, added before, hears each one first.
class PressesTold {
 public:
  explicit PressesTold(RealDesktop& desktop) : events_(*desktop.platform().events) {
    token_ = events_.addGlobalMonitorForEventsMatchingMask(platform::leftMouseDownMask,
                                                           [this](const platform::Event&) { ++count; });
  }
  ~PressesTold() {
    if (token_) events_.removeMonitor(*token_);
  }
  PressesTold(const PressesTold&) = delete;
  PressesTold& operator=(const PressesTold&) = delete;

  int count = 0;

 private:
  platform::Events& events_;
  std::optional<platform::MonitorToken> token_;
};

// The middle of the window's close button once the backend has it.
std::optional<platform::Point> closeButtonCentre(RealDesktop& desktop, xcb_window_t window) {
  if (!desktop.runUntil([&] { return desktop.closeButton(window).has_value(); }, 2s)) return std::nullopt;
  return RealDesktop::centre(*desktop.closeButton(window));
}

// A click that holds the button down until the line is logged: openbox closes a window only once the button is up,
// so the press is read while the window pressed is still there.
bool clickHeldUntilLogged(RealDesktop& desktop, XTestInput& input, platform::Point at, std::string_view line,
                          const std::vector<Modifier>& held = {}, std::uint8_t button = 1) {
  input.pressButton(at, held, button);
  const bool logged = desktop.waitForLog(line, 3s);
  input.releaseButton(held, button);
  return logged;
}

// A window of another app over Notes's close button takes the press — one the window manager frames, or a
// notification it never sees: no red-dot click of Notes's, and Notes closing that window a moment later is its own
// close, which in red-dot mode quits nothing.
TEST_F(X11Story, APressOnAWindowOverAnotherAppsCloseButtonIsNoRedDotClick) {
  for (const WindowKind kind : {WindowKind::normal, WindowKind::popup}) {
    SCOPED_TRACE(name(kind));
    TestClient notes(session(), {.windowClass = "Notes", .linger = true});
    const xcb_window_t covered = notes.open(WindowKind::normal, "x=100 y=100 w=300 h=200 title=Covered");
    const xcb_window_t other = notes.open(WindowKind::normal, "x=700 y=600 w=300 h=200 title=Other");
    auto desktop = watch(notes, {"live = true", "arm = *", "mode = red-dot"});
    const auto onButton = closeButtonCentre(*desktop, covered);
    ASSERT_TRUE(onButton);

    TestClient cover(session(), {.windowClass = "Cover", .linger = true});
    const xcb_window_t over =
        cover.open(kind, "x=" + std::to_string(static_cast<int>(onButton->x) - 150) +
                             " y=" + std::to_string(static_cast<int>(onButton->y) - 60) + " w=300 h=200 title=Over");
    X11Truth truth(connection(), session().root());
    XTestInput input(connection(), session().root());
    ASSERT_TRUE(pointerOver(input, *onButton, truth.frameWindow(over).value_or(over))) << "the cover is in front at the button";

    PressesTold told(*desktop);
    input.click(*onButton);
    ASSERT_TRUE(desktop->runUntil([&] { return told.count == 1; }, 2s));
    notes.close(covered);
    ASSERT_TRUE(desktop->waitForLog("window closed  ←  not the red dot", 3s)) << desktop->log();
    EXPECT_EQ(desktop->log().find("QUITTING"), std::string::npos) << desktop->log();
    EXPECT_TRUE(notes.process().running());
    const auto onOther = closeButtonCentre(*desktop, other);
    ASSERT_TRUE(onOther);
    ASSERT_TRUE(clickHeldUntilLogged(*desktop, input, *onOther, "red dot clicked — Notes \"Other\"")) << desktop->log();
    EXPECT_EQ(desktop->log().find("red dot clicked — Notes \"Covered\""), std::string::npos) << desktop->log();
    EXPECT_EQ(desktop->log().find("red dot clicked — Cover"), std::string::npos) << desktop->log();
  }
}

// An app that hides its window by itself right after a press on a popup lying over that window's close button has
// closed nothing: the press was the popup's, so the hide is only a hide.
TEST_F(X11Story, AHideRightAfterAPressOnAPopupOverTheCloseButtonIsNoClose) {
  TestClient tray(session(), {.windowClass = "Tray", .linger = true});
  const xcb_window_t window = tray.open(WindowKind::normal, "x=100 y=100 w=300 h=200 title=Feeds");
  auto desktop = watch(tray, {"live = true", "arm = *"});
  const auto onButton = closeButtonCentre(*desktop, window);
  ASSERT_TRUE(onButton);
  TestClient cover(session(), {.windowClass = "Cover", .linger = true});
  const xcb_window_t over =
      cover.open(WindowKind::popup, "x=" + std::to_string(static_cast<int>(onButton->x) - 150) +
                                        " y=" + std::to_string(static_cast<int>(onButton->y) - 60) + " w=300 h=200");
  XTestInput input(connection(), session().root());
  ASSERT_TRUE(pointerOver(input, *onButton, over)) << "the popup is in front at the button";
  PressesTold told(*desktop);
  input.click(*onButton);
  ASSERT_TRUE(desktop->runUntil([&] { return told.count == 1; }, 2s));
  tray.withdraw(window);
  EXPECT_FALSE(aCloseIsTold(*desktop, tray)) << desktop->log();
  EXPECT_TRUE(tray.process().running());
}

// A panel that reserves no room lies over the close button of a maximised window: the press is the panel's. With
// the panel gone, the same press closes the window.
TEST_F(X11Story, APressOnAPanelInFrontOfAMaximisedWindowsButtonIsNoRedDotClick) {
  TestClient notes(session(), {.windowClass = "Notes", .linger = true});
  const xcb_window_t zoomed = notes.open(WindowKind::normal, "maximized=on title=Zoomed");
  TestClient panel(session(), {.windowClass = "Panel", .linger = true});
  const xcb_window_t strip = panel.open(WindowKind::dock, "strut=off h=40");
  auto desktop = watch(notes, {"live = true", "arm = *"});
  ASSERT_TRUE(desktop->waitForWindow(strip, 2s));
  ASSERT_TRUE(desktop->runUntil([&] { return desktop->closeButton(zoomed).has_value(); }, 2s));
  const platform::Rect button = *desktop->closeButton(zoomed);
  const platform::Rect under = desktop->x11().mirror().find(strip)->frameRect;
  ASSERT_TRUE(under.contains(RealDesktop::centre(button))) << "the panel covers the button";
  X11Truth truth(connection(), session().root());
  const std::vector<std::string> state = truth.windowState(zoomed);
  ASSERT_NE(std::ranges::find(state, "_NET_WM_STATE_MAXIMIZED_HORZ"), state.end());

  PressesTold told(*desktop);
  XTestInput input(connection(), session().root());
  input.click(RealDesktop::centre(button));
  ASSERT_TRUE(desktop->runUntil([&] { return told.count == 1; }, 2s));
  panel.close(strip);
  ASSERT_TRUE(truth.waitUntil([&] { return !truth.isManaged(strip); }, 2s));
  ASSERT_TRUE(clickHeldUntilLogged(*desktop, input, RealDesktop::centre(button),
                                   "red dot clicked — Notes \"Zoomed\"  (cached)"))
      << desktop->log();
  ASSERT_TRUE(desktop->waitForLog("→ QUITTING Notes", 3s)) << desktop->log();
  EXPECT_EQ(occurrences(desktop->log(), "red dot clicked"), 1u) << desktop->log();
}

// An overlay whose input shape is empty (a screen dimmer) lets the press through to the close button below it.
TEST_F(X11Story, APressThroughAnOverlayThatTakesNoInputIsARedDotClick) {
  TestClient notes(session(), {.windowClass = "Notes", .linger = true});
  const xcb_window_t window = notes.open(WindowKind::normal, "x=100 y=100 w=300 h=200 title=Draft");
  TestClient dimmer(session(), {.windowClass = "Dimmer", .linger = true});
  dimmer.open(WindowKind::overlay, "x=0 y=0 w=1280 h=1024");
  auto desktop = watch(notes, {"live = true", "arm = *"});
  const auto onButton = closeButtonCentre(*desktop, window);
  ASSERT_TRUE(onButton);
  XTestInput input(connection(), session().root());
  ASSERT_TRUE(clickHeldUntilLogged(*desktop, input, *onButton, "red dot clicked — Notes \"Draft\"  (cached)"))
      << desktop->log();
  EXPECT_TRUE(notes.waitForLine("delete-request " + hex(window))) << "openbox had the press too";
  EXPECT_TRUE(desktop->waitForLog("→ QUITTING Notes", 3s)) << desktop->log();
}

// Waits until the backend has taken in every input event the server has sent it: the test writes a title on a
// window the backend mirrors, which reaches it after them, and waits until the mirror shows it.
bool allInputTakenIn(RealDesktop& desktop, X11Truth& truth, xcb_window_t window, const std::string& mark) {
  xcb_connection_t* c = truth.connection();
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, truth.atom("_NET_WM_NAME"), truth.atom("UTF8_STRING"), 8,
                      static_cast<std::uint32_t>(mark.size()), mark.data());
  xcb_flush(c);
  return desktop.runUntil(
      [&] {
        const platform::x11::ManagedWindow* managed = desktop.x11().mirror().find(window);
        return managed != nullptr && managed->title() == mark;
      },
      2s);
}

// Only the left button clicks: a right or middle press, or a wheel step, on a close button is none.
TEST_F(X11Story, APressOfAnotherButtonOnACloseButtonIsNoRedDotClick) {
  TestClient notes(session(), {.windowClass = "Notes", .linger = true});
  const xcb_window_t first = notes.open(WindowKind::normal, "x=60 y=60 w=300 h=200 title=One");
  const xcb_window_t second = notes.open(WindowKind::normal, "x=640 y=480 w=300 h=200 title=Two");
  auto desktop = watch(notes, {"live = true", "arm = *"});
  ASSERT_TRUE(desktop->runUntil([&] { return desktop->closeButton(first).has_value(); }, 2s));
  const platform::Point onFirst = RealDesktop::centre(*desktop->closeButton(first));
  XTestInput input(connection(), session().root());
  for (const std::uint8_t button : {3, 2, 4, 5}) {  // right, middle, the wheel up and down
    input.pressButton(onFirst, {}, button);
    input.releaseButton({}, button);
  }
  X11Truth truth(connection(), session().root());
  ASSERT_TRUE(allInputTakenIn(*desktop, truth, second, "Two again"));
  EXPECT_EQ(desktop->log().find("red dot clicked"), std::string::npos) << desktop->log();
  const auto onSecond = closeButtonCentre(*desktop, second);
  ASSERT_TRUE(onSecond);
  EXPECT_TRUE(clickHeldUntilLogged(*desktop, input, *onSecond, "red dot clicked — Notes \"Two again\""))
      << desktop->log();
}

// Swaps the pointer's first and third buttons, as `xmodmap -e "pointer = 3 2 1"` does for a left-handed user.
void makeLeftHanded(xcb_connection_t* c) {
  xcb_get_pointer_mapping_reply_t* current = xcb_get_pointer_mapping_reply(c, xcb_get_pointer_mapping(c), nullptr);
  ASSERT_NE(current, nullptr);
  std::vector<std::uint8_t> map(xcb_get_pointer_mapping_map(current),
                                xcb_get_pointer_mapping_map(current) + xcb_get_pointer_mapping_map_length(current));
  std::free(current);
  ASSERT_GE(map.size(), 3u);
  std::swap(map[0], map[2]);
  xcb_set_pointer_mapping_reply_t* set = xcb_set_pointer_mapping_reply(
      c, xcb_set_pointer_mapping(c, static_cast<std::uint8_t>(map.size()), map.data()), nullptr);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->status, XCB_MAPPING_STATUS_SUCCESS);
  std::free(set);
}

// For a left-handed user the physical right button is the left one: it clicks a close button, the physical left
// button does not.
TEST_F(X11Story, ALeftHandedPointersClickIsItsRightButton) {
  TestClient notes(session(), {.windowClass = "Notes", .linger = true});
  const xcb_window_t first = notes.open(WindowKind::normal, "x=60 y=60 w=300 h=200 title=One");
  const xcb_window_t second = notes.open(WindowKind::normal, "x=640 y=480 w=300 h=200 title=Two");
  const xcb_window_t third = notes.open(WindowKind::normal, "x=900 y=100 w=300 h=200 title=Three");
  auto desktop = watch(notes, {"live = true", "arm = *"});
  ASSERT_TRUE(desktop->runUntil([&] { return desktop->closeButton(second).has_value(); }, 2s));
  const platform::Point onFirst = RealDesktop::centre(*desktop->closeButton(first));
  const platform::Point onSecond = RealDesktop::centre(*desktop->closeButton(second));
  makeLeftHanded(connection());
  XTestInput input(connection(), session().root());
  ASSERT_TRUE(clickHeldUntilLogged(*desktop, input, onSecond, "red dot clicked — Notes \"Two\"", {}, 3))
      << desktop->log();
  EXPECT_TRUE(notes.waitForLine("closed " + hex(second))) << "openbox reads the same mapping";
  input.pressButton(onFirst, {}, 1);
  input.releaseButton({}, 1);
  X11Truth truth(connection(), session().root());
  ASSERT_TRUE(allInputTakenIn(*desktop, truth, third, "Three again"));
  EXPECT_EQ(desktop->log().find("red dot clicked — Notes \"One\""), std::string::npos) << desktop->log();
}

// What the app and openbox changed just before the press is taken in before it is judged: with Dowsel's loop
// standing still, the app renames its window and openbox moves it, then the user presses the close button at its
// new place (and holds it, so that openbox does not close the window before the press is read).
TEST_F(X11Story, APressRightAfterAChangeMeetsTheChangedWindow) {
  TestClient notes(session(), {.windowClass = "Notes", .linger = true});
  const xcb_window_t window = notes.open(WindowKind::normal, "x=100 y=100 w=300 h=200 title=Draft");
  auto desktop = watch(notes, {"live = true", "arm = *"});
  ASSERT_TRUE(desktop->runUntil([&] { return desktop->closeButton(window).has_value(); }, 2s));
  const platform::Rect frame = desktop->x11().mirror().find(window)->frameRect;
  const platform::Point onButton = RealDesktop::centre(*desktop->closeButton(window));

  X11Truth truth(connection(), session().root());
  truth.watch(window);
  notes.setTitle(window, "Renamed");
  truth.requestMoveResize(window, {{640, 480}, {300, 200}});
  std::optional<platform::Rect> moved;
  ASSERT_TRUE(truth.waitUntil(
      [&] {
        moved = truth.frameGeometry(window);
        return truth.wmName(window) == "Renamed" && moved && moved->origin.x > 500 && moved->origin.y > 400;
      },
      2s));
  XTestInput input(connection(), session().root());
  input.pressButton({moved->origin.x + onButton.x - frame.origin.x, moved->origin.y + onButton.y - frame.origin.y});
  EXPECT_TRUE(desktop->waitForLog("red dot clicked — Notes \"Renamed\"  (cached)", 3s)) << desktop->log();
  input.releaseButton();
  EXPECT_TRUE(desktop->waitForLog("→ QUITTING Notes", 3s)) << desktop->log();
}

// Shift pressed and let go before the press is not held at it.
TEST_F(X11Story, ShiftLetGoBeforeThePressIsNotHeld) {
  TestClient notes(session(), {.windowClass = "Notes", .linger = true});
  const xcb_window_t window = notes.open(WindowKind::normal, "title=Draft");
  auto desktop = watch(notes, {"live = true", "arm = *"});
  const auto onButton = closeButtonCentre(*desktop, window);
  ASSERT_TRUE(onButton);
  XTestInput input(connection(), session().root());
  input.pressKeys({"Shift_L"});
  ASSERT_TRUE(clickHeldUntilLogged(*desktop, input, *onButton, "red dot clicked — Notes \"Draft\"  (cached)"))
      << desktop->log();
  ASSERT_TRUE(desktop->waitForLog("→ QUITTING Notes — terminate() returned true", 3s)) << desktop->log();
  EXPECT_EQ(desktop->log().find("[shift"), std::string::npos) << desktop->log();
}

// Alt is Option and Super is Command: with `escape = option` Alt keeps the app, Super does not.
TEST_F(X11Story, WithEscapeOptionAltKeepsTheAppAndSuperDoesNot) {
  struct Case {
    Modifier held;
    const char* clicked;
    const char* decided;
  };
  const Case cases[] = {
      {Modifier::alt, "red dot clicked — Notes \"Draft\"  (cached)  [option — raw 0x80000]",
       "→ no action (option held — close without quitting)"},
      {Modifier::super, "red dot clicked — Notes \"Draft\"  (cached)  [command — raw 0x100000]",
       "→ QUITTING Notes — terminate() returned true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(name(c.held));
    TestClient notes(session(), {.windowClass = "Notes", .linger = true});
    const xcb_window_t window = notes.open(WindowKind::normal, "title=Draft");
    auto desktop = watch(notes, {"live = true", "arm = *", "escape = option"});
    const auto onButton = closeButtonCentre(*desktop, window);
    ASSERT_TRUE(onButton);
    XTestInput input(connection(), session().root());
    ASSERT_TRUE(clickHeldUntilLogged(*desktop, input, *onButton, c.clicked, {c.held})) << desktop->log();
    ASSERT_TRUE(desktop->waitForLog(c.decided, 3s)) << desktop->log();
  }
}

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

TEST_F(X11UnlistingManagerStory, TheLastWindowClosedQuitsTheAppWhoeverClosesIt) {
  struct Case {
    const char* closer;
    void (*close)(X11Truth& truth, TestClient& app, xcb_window_t window);
  };
  const Case cases[] = {
      {"the window manager, asked to", [](X11Truth& truth, TestClient&, xcb_window_t w) { truth.requestClose(w); }},
      {"the app itself", [](X11Truth&, TestClient& app, xcb_window_t w) { app.close(w); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.closer);
    TestClient app(session(), {.windowClass = "Notes", .linger = true});
    const xcb_window_t window = app.open(WindowKind::normal, "title=Draft");
    // Sped up past the guard against closes just after attaching, which a close without a press does not pass.
    auto desktop = watch(app, {"live = true", "arm = *"}, 10);
    bool settled = false;
    desktop->platform().mainQueue->asyncAfter(platform::Duration::seconds(6), [&] { settled = true; });
    ASSERT_TRUE(desktop->runUntil([&] { return settled; }, 3s));
    X11Truth truth(connection(), session().root());
    c.close(truth, app, window);
    ASSERT_TRUE(desktop->waitForLog("→ QUITTING Notes", 3s)) << desktop->log();
    EXPECT_TRUE(desktop->runUntil([&] { return !app.process().running(); }, 3s)) << desktop->log();
  }
}

// A window opened while Dowsel runs is found too, though pekwm's list names it only once the next one opens.
TEST_F(X11UnlistingManagerStory, AWindowOpenedWhileDowselRunsIsWatched) {
  TestClient first(session(), {.windowClass = "Notes", .linger = true});
  first.open(WindowKind::normal, "title=Draft");
  auto desktop = watch(first, {"live = true", "arm = *"});
  TestClient later(session(), {.windowClass = "Mail", .linger = true});
  const xcb_window_t inbox = later.open(WindowKind::normal, "title=Inbox");
  EXPECT_TRUE(desktop->runUntil([&] { return desktop->x11().mirror().find(inbox) != nullptr; }, 3s));
  EXPECT_TRUE(desktop->waitForWatcher(later.pid(), 3s)) << desktop->log();
  // In front, as pekwm stacked it, though its stacking list does not name it yet either.
  EXPECT_EQ(desktop->x11().mirror().stacking().back(), inbox);
}

}  // namespace
}  // namespace dowsel::testing::x11
