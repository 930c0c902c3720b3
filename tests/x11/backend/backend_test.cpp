// The backend against a real X server and window manager: what its mirror says, what its reads cost, and whether
// the close button it computes is where openbox really closes the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "real_desktop.h"
#include "test_client.h"
#include "x11_truth.h"
#include "xtest_input.h"

namespace dowsel::testing::x11 {
namespace {

using namespace std::chrono_literals;
using platform::AttributeRead;
using platform::Element;
namespace ax = platform::axerror;
namespace px11 = platform::x11;

Element windowElement(xcb_window_t window) { return px11::elementFor({px11::ObjectKind::window, window}); }

class X11Backend : public X11Test {
 protected:
  AttributeRead read(RealDesktop& desktop, xcb_window_t window, std::string_view attribute) {
    return desktop.platform().accessibility->copyAttributeValue(windowElement(window), attribute);
  }
  std::optional<std::string> text(RealDesktop& desktop, xcb_window_t window, std::string_view attribute) {
    const AttributeRead r = read(desktop, window, attribute);
    if (!r.value) return std::nullopt;
    const auto* s = std::get_if<std::string>(&*r.value);
    return s ? std::optional(*s) : std::nullopt;
  }
};

TEST_F(X11Backend, MirrorsEveryKindOfWindowAsTheServerHasIt) {
  TestClient app(session(), {.windowClass = "Notes", .setPid = false, .linger = true});
  const xcb_window_t normal = app.open(WindowKind::normal, "x=100 y=100 w=400 h=300 title=Draft — notes");
  const xcb_window_t dialog = app.open(WindowKind::dialog, "title=Save?");
  const xcb_window_t palette = app.open(WindowKind::utility, "title=Tools");
  const xcb_window_t bare = app.open(WindowKind::untitled, "x=600 y=500 w=200 h=100");
  RealDesktop desktop(session());
  X11Truth truth(connection(), session().root());
  ASSERT_TRUE(desktop.runUntil(
      [&] {
        for (const xcb_window_t w : {normal, dialog, palette, bare}) {
          const auto* managed = desktop.x11().mirror().find(w);
          if (managed == nullptr || managed->frameRect != truth.frameWindowGeometry(w)) return false;
        }
        return true;
      },
      3s));

  EXPECT_EQ(text(desktop, normal, "AXSubrole"), "AXStandardWindow");
  EXPECT_EQ(text(desktop, dialog, "AXSubrole"), "AXDialog");
  EXPECT_EQ(text(desktop, palette, "AXSubrole"), "AXFloatingWindow");
  EXPECT_EQ(text(desktop, normal, "AXTitle"), "Draft — notes");
  // No title bar: a close button still (the manager closes the window on request), with no place.
  const AttributeRead bareButton = read(desktop, bare, "AXCloseButton");
  ASSERT_EQ(bareButton.error, ax::success);
  const Element button = std::get<Element>(*bareButton.value);
  EXPECT_EQ(desktop.platform().accessibility->copyAttributeValue(button, "AXSubrole").error, ax::success);
  EXPECT_EQ(desktop.platform().accessibility->copyAttributeValue(button, "AXPosition").error, ax::attributeUnsupported);
  EXPECT_EQ(read(desktop, normal, "AXCloseButton").error, ax::success);

  // No _NET_WM_PID: the server still tells whose windows they are.
  const auto* managed = desktop.x11().mirror().find(normal);
  ASSERT_NE(managed, nullptr);
  EXPECT_EQ(managed->pid(), app.pid());
  const auto running = desktop.platform().workspace->runningApplicationWithProcessIdentifier(app.pid());
  ASSERT_NE(running, nullptr);
  EXPECT_EQ(running->bundleIdentifier(), "Notes");
  EXPECT_EQ(running->localizedName(), "Notes");
  EXPECT_EQ(running->activationPolicy(), platform::ActivationPolicy::regular);
}

TEST_F(X11Backend, AWindowThatIsGoneAnswersAsADeadElement) {
  TestClient app(session(), {.linger = true});
  const xcb_window_t window = app.open(WindowKind::normal, "title=Brief");
  RealDesktop desktop(session());
  ASSERT_TRUE(desktop.waitForWindow(window, 3s));
  const Element button = std::get<Element>(*read(desktop, window, "AXCloseButton").value);
  app.close(window);
  ASSERT_TRUE(desktop.runUntil([&] { return desktop.x11().mirror().find(window) == nullptr; }, 3s));
  EXPECT_EQ(read(desktop, window, "AXRole").error, ax::invalidUIElement);
  EXPECT_EQ(desktop.platform().accessibility->copyAttributeValue(button, "AXPosition").error, ax::invalidUIElement);
}

TEST_F(X11Backend, ReadsAndHitTestsAskTheServerNothing) {
  TestClient app(session(), {.linger = true});
  const xcb_window_t window = app.open(WindowKind::normal, "title=Cached");
  RealDesktop desktop(session());
  ASSERT_TRUE(desktop.waitForWindow(window, 3s));
  platform::Accessibility& accessibility = *desktop.platform().accessibility;
  const std::uint64_t before = desktop.x11().requestsSent();
  const Element application = accessibility.createApplication(app.pid());
  for (int i = 0; i < 100; ++i) {
    for (const char* attribute : {"AXRole", "AXSubrole", "AXTitle", "AXPosition", "AXSize", "AXCloseButton"}) {
      (void)accessibility.copyAttributeValue(windowElement(window), attribute);
    }
    (void)accessibility.copyAttributeValue(application, "AXWindows");
    (void)desktop.platform().windowServer->onScreenWindowList();
    (void)desktop.platform().workspace->frontmostApplication();
  }
  EXPECT_EQ(desktop.x11().requestsSent(), before);
}

TEST_F(X11Backend, AtStartTheWindowsAreAskedForInOneBatch) {
  TestClient app(session(), {.linger = true});
  std::vector<xcb_window_t> windows;
  for (int i = 0; i < 10; ++i) windows.push_back(app.open(WindowKind::normal, "title=Batch"));
  // Mapped is not yet listed: openbox adds a window to its client list a moment after mapping it.
  X11Truth truth(connection(), session().root());
  ASSERT_TRUE(truth.waitUntil(
      [&] { return std::all_of(windows.begin(), windows.end(), [&](xcb_window_t w) { return truth.isManaged(w); }); },
      3s));
  RealDesktop desktop(session());
  for (const xcb_window_t w : windows) ASSERT_NE(desktop.x11().mirror().find(w), nullptr);
  // Per window: its event mask, eleven properties, the tree up to its frame, the frame's mask and geometry, the
  // client's place; and the title bar's windows, since openbox makes one per button (a look at each end, the
  // window there, its children's sizes, each button's state and name): no round trip of its own. Opening costs a
  // fixed few more.
  EXPECT_LE(desktop.x11().requestsSent(), 60 + 50 * windows.size());
}

struct ClosePress {
  const char* what;
  std::vector<Modifier> held;
};

class X11CloseButton : public X11Backend {
 protected:
  X11Session::Options sessionOptions() const override {
    X11Session::Options options;
    options.rcXml = X11Session::closeWithModifiersRcXml();
    return options;
  }
};

// What proves the rectangle: openbox itself closes the window on a press there.
TEST_F(X11CloseButton, APressOnTheComputedButtonMakesOpenboxCloseTheWindow) {
  const ClosePress presses[] = {{"no modifier", {}}, {"Shift held", {Modifier::shift}}};
  for (const ClosePress& press : presses) {
    TestClient app(session(), {.linger = true});
    const xcb_window_t window = app.open(WindowKind::normal, "x=150 y=120 w=420 h=260 title=Target");
    RealDesktop desktop(session());
    X11Truth truth(connection(), session().root());
    ASSERT_TRUE(desktop.waitForWindow(window, 3s)) << press.what;
    const std::optional<platform::Rect> button = desktop.closeButton(window);
    ASSERT_TRUE(button) << press.what;
    XTestInput input(connection(), session().root());
    // Beside it, on the title bar: the window stays.
    const platform::Rect frame = desktop.x11().mirror().find(window)->frameRect;
    input.click({frame.origin.x + frame.size.width / 3, RealDesktop::centre(*button).y}, press.held);
    truth.sync();
    EXPECT_TRUE(truth.isManaged(window)) << press.what;
    input.click(RealDesktop::centre(*button), press.held);
    ASSERT_TRUE(app.waitForLine("delete-request " + hex(window))) << press.what;
  }
}

// What ties a press, the window list and an accessibility window together: the window's X id.
TEST_F(X11Backend, APressAndTheWindowListNameTheWindowAsAccessibilityDoes) {
  TestClient app(session(), {.linger = true});
  const xcb_window_t back = app.open(WindowKind::normal, "x=100 y=100 w=400 h=300 title=Back");
  const xcb_window_t front = app.open(WindowKind::normal, "x=200 y=150 w=400 h=300 title=Front");
  RealDesktop desktop(session());
  ASSERT_TRUE(desktop.waitForWindow(back, 3s));
  ASSERT_TRUE(desktop.waitForWindow(front, 3s));
  EXPECT_EQ(desktop.platform().accessibility->getWindow(windowElement(front)).window, front);

  std::vector<std::optional<platform::WindowID>> pressedOn;
  desktop.platform().events->addGlobalMonitorForEventsMatchingMask(
      platform::leftMouseDownMask,
      [&](const platform::Event& event) { pressedOn.push_back(event.windowUnderMousePointer); });
  // Where the two overlap, the one in front.
  const platform::Rect frame = desktop.x11().mirror().find(front)->frameRect;
  XTestInput(connection(), session().root()).click({frame.origin.x + 20, frame.origin.y + 60});
  ASSERT_TRUE(desktop.runUntil([&] { return !pressedOn.empty(); }, 2s));
  EXPECT_EQ(pressedOn.front(), front);

  const std::vector<platform::WindowInfo> list = desktop.platform().windowServer->onScreenWindowList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].windowID, front) << "front to back";
  EXPECT_EQ(list[1].windowID, back);
  EXPECT_EQ(list[0].ownerPID, app.pid());
}

// Any client may write any property of any window: what Dowsel reads of them stays bounded and well-formed.
TEST_F(X11Backend, WhatAClientWritesIntoItsWindowCannotBreakTheMirror) {
  TestClient app(session(), {.windowClass = "Notes", .linger = true});
  const xcb_window_t window = app.open(WindowKind::normal, "title=Fine");
  RealDesktop desktop(session());
  ASSERT_TRUE(desktop.waitForWindow(window, 3s));
  X11Truth truth(connection(), session().root());
  std::string title(1 << 20, 'a');
  title += "\xff\xfe\n\x1b[2J";
  xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, window, truth.atom("_NET_WM_NAME"),
                      truth.atom("UTF8_STRING"), 8, static_cast<std::uint32_t>(title.size()), title.data());
  const std::uint32_t extents[] = {0xFFFFFFFF, 0, 0x7FFFFFFF, 1};
  xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, window, truth.atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL,
                      32, 4, extents);
  const std::uint32_t pid = 0;
  xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, window, truth.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                      &pid);
  truth.sync();
  ASSERT_TRUE(desktop.runUntil(
      [&] {
        const auto* managed = desktop.x11().mirror().find(window);
        return managed != nullptr && managed->title().size() > 100;
      },
      3s));
  const std::string seen = *text(desktop, window, "AXTitle");
  EXPECT_LE(seen.size(), platform::x11::maxTextBytes);
  EXPECT_EQ(seen.find('\n'), std::string::npos);
  EXPECT_EQ(seen.find('\x1b'), std::string::npos);
  // Frame extents beyond any screen are no frame: the close button is where openbox's frame window shows it, or
  // nowhere, never off the screen.
  ASSERT_TRUE(desktop.runUntil([&] { return !desktop.x11().mirror().find(window)->extents; }, 2s));
  const std::optional<platform::Rect> frame = truth.frameWindowGeometry(window);
  ASSERT_TRUE(frame);
  if (const auto button = desktop.closeButton(window)) {
    EXPECT_TRUE(frame->contains(button->origin) &&
                frame->contains({button->origin.x + button->size.width - 1, button->origin.y + button->size.height - 1}));
  }
  // The owner is still the one the server knows, whatever the window claims.
  EXPECT_EQ(desktop.x11().mirror().find(window)->pid(), app.pid());
}

TEST_F(X11Backend, WhatDrawsTheDesktopOrAPanelIsNeverAnApplication) {
  TestClient fileManager(session(), {.windowClass = "Files", .linger = true});
  fileManager.open(WindowKind::desktop);
  const xcb_window_t browser = fileManager.open(WindowKind::normal, "title=Home");
  TestClient panel(session(), {.windowClass = "Panel", .linger = true});
  panel.open(WindowKind::dock);
  RealDesktop desktop(session());
  ASSERT_TRUE(desktop.waitForWindow(browser, 3s));
  platform::Workspace& workspace = *desktop.platform().workspace;
  EXPECT_EQ(workspace.runningApplicationWithProcessIdentifier(fileManager.pid()), nullptr);
  EXPECT_EQ(workspace.runningApplicationWithProcessIdentifier(panel.pid()), nullptr);
  EXPECT_EQ(workspace.runningApplicationWithProcessIdentifier(session().windowManagerPid()), nullptr);
  EXPECT_EQ(workspace.runningApplicationWithProcessIdentifier(static_cast<platform::ProcessId>(::getpid())), nullptr);
  EXPECT_EQ(read(desktop, browser, "AXRole").error, ax::success) << "its windows are still windows";
  EXPECT_FALSE(desktop.x11().terminate(fileManager.pid()));
  EXPECT_TRUE(fileManager.process().running());
}

TEST_F(X11Backend, AnAppIsNamedByItsDesktopEntry) {
  const std::filesystem::path applications = session().home() + "/.local/share/applications";
  std::filesystem::create_directories(applications);
  std::ofstream(applications / "org.example.Notes.desktop")
      << "[Desktop Entry]\nType=Application\nName=Notes Pro\nStartupWMClass=Notes\nExec=notes\n";
  TestClient app(session(), {.windowClass = "Notes", .linger = true});
  const xcb_window_t window = app.open(WindowKind::normal);
  RealDesktop desktop(session());
  ASSERT_TRUE(desktop.waitForWindow(window, 3s));
  const auto running = desktop.platform().workspace->runningApplicationWithProcessIdentifier(app.pid());
  ASSERT_NE(running, nullptr);
  EXPECT_EQ(running->bundleIdentifier(), "org.example.Notes");
  EXPECT_EQ(running->localizedName(), "Notes Pro");
}

class X11BareServer : public X11Test {
 protected:
  X11Session::Options sessionOptions() const override {
    X11Session::Options options;
    options.windowManager = false;
    return options;
  }
};

TEST_F(X11BareServer, WithoutAnEwmhWindowManagerTheBackendDoesNotOpen) {
  session().useInThisProcess();
  std::string problem;
  EXPECT_EQ(px11::X11Desktop::open({}, problem), nullptr);
  EXPECT_EQ(problem, "the X11 display has no EWMH window manager (_NET_SUPPORTING_WM_CHECK is not set)");
}

}  // namespace
}  // namespace dowsel::testing::x11
