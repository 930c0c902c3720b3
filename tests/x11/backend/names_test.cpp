// What Dowsel calls a real app: the name and bundle identifier of its desktop entry, found from what its toolkit
// tells on its windows, or the class of the window that stands for the whole app.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "real_desktop.h"
#include "test_client.h"
#include "xtest_input.h"

namespace dowsel::testing::x11 {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class X11Names : public X11Test {
 protected:
  fs::path applications() { return fs::path(session().home()) / ".local/share/applications"; }

  void install(const fs::path& folder, const std::string& id, const std::string& keys) {
    fs::create_directories(folder);
    std::ofstream(folder / (id + ".desktop")) << "[Desktop Entry]\nType=Application\n" << keys;
  }

  std::unique_ptr<RealDesktop> startDowsel(const std::vector<std::string>& settings) {
    auto desktop = std::make_unique<RealDesktop>(session());
    desktop->writeSettings(settings);
    desktop->startEngine();
    return desktop;
  }

  void pressCloseButton(RealDesktop& desktop, xcb_window_t window) {
    ASSERT_TRUE(desktop.runUntil([&] { return desktop.closeButton(window).has_value(); }, 2s));
    XTestInput(connection(), session().root()).click(RealDesktop::centre(*desktop.closeButton(window)));
  }
};

struct ToolkitCase {
  const char* what;
  std::function<void(TestClient&)> open;
  std::string bundleID;
  std::string name;
};

TEST_F(X11Names, AnAppIsNamedAsItsToolkitTellsIt) {
  install(applications(), "org.keepassxc.KeePassXC", "Name=KeePassXC\nStartupWMClass=keepassxc\n");
  install(applications(), "org.example.Tally", "Name=Tally\n");
  install(applications(), "wish", "Name=Wish\n");
  const ToolkitCase cases[] = {
      // Tk withdraws its main window "." and shows a toplevel, whose class is "Toplevel".
      {"a window whose group leader is never mapped",
       [](TestClient& app) {
         const xcb_window_t main = app.leader("class=Wish");
         app.open(WindowKind::normal, "class=Toplevel group=" + hex(main));
       },
       "wish", "Wish"},
      {"a window whose client leader is never mapped",
       [](TestClient& app) {
         const xcb_window_t leader = app.leader("class=Planner");
         app.open(WindowKind::normal, "class=Toplevel client-leader=" + hex(leader));
       },
       "Planner", "Planner"},
      {"a second window whose leader is the first",
       [](TestClient& app) {
         const xcb_window_t main = app.open(WindowKind::normal, "class=Planner");
         app.open(WindowKind::normal, "class=Toplevel group=" + hex(main));
       },
       "Planner", "Planner"},
      {"a KDE desktop file", [](TestClient& app) { app.open(WindowKind::normal, "desktop-file=org.example.Tally"); },
       "org.example.Tally", "Tally"},
      {"an entry whose StartupWMClass differs in case from the class",
       [](TestClient& app) { app.open(WindowKind::normal, "class=KeePassXC instance=keepassxc"); },
       "org.keepassxc.KeePassXC", "KeePassXC"},
  };
  RealDesktop desktop(session());
  for (const ToolkitCase& c : cases) {
    TestClient app(session(), {.windowClass = "tally-bin", .linger = true});
    c.open(app);
    ASSERT_TRUE(desktop.runUntil([&] { return desktop.x11().application(app.pid()) != nullptr; }, 3s)) << c.what;
    const auto running = desktop.platform().workspace->runningApplicationWithProcessIdentifier(app.pid());
    ASSERT_NE(running, nullptr) << c.what;
    EXPECT_EQ(running->bundleIdentifier(), c.bundleID) << c.what;
    EXPECT_EQ(running->localizedName(), c.name) << c.what;
  }
}

// A Tk app that withdrew its main window: the toplevel it shows is the app's, armed by the app's name.
TEST_F(X11Names, ATkAppIsQuitByTheNameOfItsMainWindow) {
  TestClient app(session(), {.windowClass = "Demo", .linger = true});
  const xcb_window_t main = app.leader("class=Demo");
  const xcb_window_t toplevel = app.open(WindowKind::normal, "class=Toplevel group=" + hex(main) + " title=Widgets");
  auto desktop = startDowsel({"live = true", "arm = Demo"});
  ASSERT_TRUE(desktop->waitForWatcher(app.pid(), 3s)) << desktop->log();
  pressCloseButton(*desktop, toplevel);
  ASSERT_TRUE(desktop->waitForLog("→ QUITTING Demo — terminate() returned true", 3s)) << desktop->log();
  EXPECT_EQ(desktop->log().find("Toplevel"), std::string::npos) << desktop->log();
}

// LibreOffice maps its document window with the class GTK gives the program, and gives it its module's class a
// few ms later: the app is named, and armed, by the module's entry.
TEST_F(X11Names, AWindowNamedJustAfterItIsMappedNamesTheApp) {
  install(applications(), "libreoffice-writer", "Name=LibreOffice Writer\nStartupWMClass=libreoffice-writer\n");
  auto desktop = startDowsel({"live = true", "arm = libreoffice-writer"});
  TestClient app(session(), {.windowClass = "Soffice", .linger = true});
  const xcb_window_t leader = app.leader("class=Soffice");
  const xcb_window_t window = app.open(WindowKind::normal, "group=" + hex(leader) + " title=Untitled 1");
  ASSERT_TRUE(desktop->runUntil([&] { return desktop->x11().application(app.pid()) != nullptr; }, 3s))
      << desktop->log();
  app.setClass(window, "libreoffice", "libreoffice-writer");
  ASSERT_TRUE(desktop->waitForWatcher(app.pid(), 3s)) << desktop->log();
  EXPECT_TRUE(desktop->waitForLog("now watching LibreOffice Writer", 1s)) << desktop->log();
  pressCloseButton(*desktop, window);
  ASSERT_TRUE(desktop->waitForLog("→ QUITTING LibreOffice Writer — terminate() returned true", 3s)) << desktop->log();
}

struct InstallCase {
  const char* what;
  bool folderAtStart;     // applications/ was there when Dowsel started
  const char* subfolder;  // where below applications/ the entry goes
  const char* bundleID;
};

// An app installed while Dowsel runs is named, and armed, by its entry from its first start on.
TEST_F(X11Names, AnEntryInstalledWhileDowselRunsNamesTheApp) {
  const InstallCase cases[] = {
      {"into the folder there at start", true, "", "org.example.FieldNotes"},
      {"into a folder made while it runs", false, "", "org.example.FieldNotes"},
      {"into a subfolder made while it runs", true, "vendor", "vendor-org.example.FieldNotes"},
  };
  for (const InstallCase& c : cases) {
    fs::remove_all(applications());
    if (c.folderAtStart) fs::create_directories(applications());
    auto desktop = startDowsel({"live = true", std::string("arm = ") + c.bundleID});
    // An app already running: the entries have been read before the install.
    TestClient earlier(session(), {.windowClass = "Earlier", .linger = true});
    earlier.open(WindowKind::normal);
    ASSERT_TRUE(desktop->waitForWatcher(earlier.pid(), 3s)) << c.what << desktop->log();

    install(applications() / c.subfolder, "org.example.FieldNotes", "Name=Field Notes\nStartupWMClass=fieldnotes\n");
    TestClient app(session(), {.windowClass = "FieldNotes", .linger = true});
    const xcb_window_t window = app.open(WindowKind::normal, "title=Birds");
    ASSERT_TRUE(desktop->waitForWatcher(app.pid(), 3s)) << c.what << desktop->log();
    pressCloseButton(*desktop, window);
    ASSERT_TRUE(desktop->waitForLog("→ QUITTING Field Notes — terminate() returned true", 3s))
        << c.what << desktop->log();
  }
}

}  // namespace
}  // namespace dowsel::testing::x11
