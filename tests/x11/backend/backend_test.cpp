// The backend against a real X server and window manager: what its mirror says, what its reads cost, and whether
// the close button it computes is where openbox really closes the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "real_desktop.h"
#include "round_trip_proxy.h"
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

// An element is made from the object's kind and X id alone, so a test can name a window without
// asking the backend, even one that has gone.
Element windowElement(xcb_window_t window) { return px11::elementFor({px11::ObjectKind::window, window}); }

// What an observer heard: each notification with the X id of the element it was about.
struct Heard {
  std::vector<std::pair<std::string, std::int64_t>> notes;
  bool has(const std::string& name, std::int64_t about) const {
    return std::find(notes.begin(), notes.end(), std::pair{name, about}) != notes.end();
  }
};

void hear(platform::Observer&, const Element& element, const std::string& notification, void* context) {
  const auto key = px11::objectKeyOf(element);
  static_cast<Heard*>(context)->notes.emplace_back(notification, key ? key->id : -1);
}

// An observer of the app that hears these notifications on the app and on each of the windows.
std::unique_ptr<platform::Observer> listen(RealDesktop& desktop, pid_t pid, Heard& heard,
                                           const std::vector<std::string>& onApp,
                                           const std::vector<xcb_window_t>& windows = {},
                                           const std::vector<std::string>& onWindows = {}) {
  platform::ObserverCreation creation = desktop.platform().accessibility->createObserver(pid, hear);
  if (!creation.observer) return nullptr;
  const Element app = desktop.platform().accessibility->createApplication(pid);
  for (const std::string& name : onApp) creation.observer->addNotification(app, name, &heard);
  for (const xcb_window_t window : windows) {
    for (const std::string& name : onWindows) creation.observer->addNotification(windowElement(window), name, &heard);
  }
  desktop.platform().runLoop->addSource(creation.observer->runLoopSource());
  return std::move(creation.observer);
}

class X11Backend : public X11Test {
 protected:
  // Goes through the platform interface, as Dowsel's own reads do, and keeps the error code along
  // with the value.
  AttributeRead read(RealDesktop& desktop, xcb_window_t window, std::string_view attribute) {
    return desktop.platform().accessibility->copyAttributeValue(windowElement(window), attribute);
  }
  // Gives nullopt both for a read without a value and for a value that is not a string, such as an
  // element, so a comparison with the expected text fails instead of throwing.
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
  EXPECT_EQ(desktop.x11().ownerOf(*managed), app.pid());
  const auto running = desktop.platform().workspace->runningApplicationWithProcessIdentifier(app.pid());
  ASSERT_NE(running, nullptr);
  EXPECT_EQ(running->bundleIdentifier(), "Notes");
  EXPECT_EQ(running->localizedName(), "Notes");
  EXPECT_EQ(running->activationPolicy(), platform::ActivationPolicy::regular);
}

// What a client changes after its window is mapped: a transient window with no type is a dialog. Motif functions
// without "close" are the client's wish; openbox keeps the button and closes on it, so it stays enabled.
TEST_F(X11Backend, AWindowsKindAndItsCloseButtonFollowWhatItsClientChangesLater) {
  TestClient app(session(), {.linger = true});
  const xcb_window_t owner = app.open(WindowKind::normal, "x=40 y=40 w=300 h=200 title=Owner");
  const xcb_window_t window = app.open(WindowKind::normal, "x=400 y=300 w=300 h=200 title=Changing");
  RealDesktop desktop(session());
  ASSERT_TRUE(desktop.waitForWindow(window, 3s));
  ASSERT_EQ(text(desktop, window, "AXSubrole"), "AXStandardWindow");
  const auto closeEnabled = [&]() -> std::optional<bool> {
    const AttributeRead button = read(desktop, window, "AXCloseButton");
    if (!button.value) return std::nullopt;
    const AttributeRead enabled =
        desktop.platform().accessibility->copyAttributeValue(std::get<Element>(*button.value), "AXEnabled");
    const bool* value = enabled.value ? std::get_if<bool>(&*enabled.value) : nullptr;
    return value ? std::optional(*value) : std::nullopt;
  };
  ASSERT_EQ(closeEnabled(), true);

  X11Truth truth(connection(), session().root());
  xcb_delete_property(connection(), window, truth.atom("_NET_WM_WINDOW_TYPE"));
  xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                      &owner);
  truth.sync();
  EXPECT_TRUE(desktop.runUntil([&] { return text(desktop, window, "AXSubrole") == "AXDialog"; }, 3s))
      << *text(desktop, window, "AXSubrole");

  // flags: functions given; functions: resize, move, minimise, maximise — not close.
  const std::uint32_t motif[] = {1, 2 | 4 | 8 | 16, 0, 0, 0};
  xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, window, truth.atom("_MOTIF_WM_HINTS"),
                      truth.atom("_MOTIF_WM_HINTS"), 32, 5, motif);
  truth.sync();
  app.setTitle(window, "Changed");  // taken in after the hints
  ASSERT_TRUE(desktop.runUntil([&] { return text(desktop, window, "AXTitle") == "Changed"; }, 3s));
  EXPECT_EQ(closeEnabled(), true);
}

// The server gives a gone client's ids to the next client that connects: the same id is then another's window.
TEST_F(X11Backend, AWindowIdHandedOnToANewClientIsTheNewClients) {
  RealDesktop desktop(session());
  auto first = std::make_unique<TestClient>(session(), TestClient::Options{.linger = true});
  const xcb_window_t before = first->open(WindowKind::normal, "title=First");
  ASSERT_TRUE(desktop.waitForWindow(before, 3s));
  first.reset();
  // The desktop takes the first client's end and the second's windows in one go, as a busy desktop does.
  TestClient second(session(), {.linger = true});
  const xcb_window_t after = second.open(WindowKind::normal, "title=Second");
  X11Truth truth(connection(), session().root());
  ASSERT_TRUE(truth.waitUntil([&] { return truth.isManaged(after); }, 3s));
  ASSERT_TRUE(desktop.runUntil(
      [&] {
        const auto* managed = desktop.x11().mirror().find(after);
        return managed != nullptr && managed->title() == "Second";
      },
      3s));
  EXPECT_EQ(desktop.x11().ownerOf(*desktop.x11().mirror().find(after)), second.pid())
      << (before == after ? "the same id" : "another id");
}

TEST_F(X11Backend, AWindowThatIsGoneAnswersAsADeadElement) {
  TestClient app(session(), {.linger = true});
  const xcb_window_t window = app.open(WindowKind::normal, "title=Brief");
  RealDesktop desktop(session());
  ASSERT_TRUE(desktop.waitForWindow(window, 3s));
  // The button's element is taken while the window is alive and kept, to show that an element
  // derived from a window dies with it.
  const Element button = std::get<Element>(*read(desktop, window, "AXCloseButton").value);
  app.close(window);
  // The mirror learns of the closing from the server's events, so it must have dropped the window
  // before the dead answers can be expected.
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
  // Counted only once the window is mirrored, so the requests of the start-up are left out.
  const std::uint64_t before = desktop.x11().requestsSent();
  const Element application = accessibility.createApplication(app.pid());
  // 100 rounds of six attributes and three wider queries make 900 calls. The count must stay
  // exactly equal, so even one call that asked the server once would fail the test.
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
  // Per window: its event mask, its watched properties (fourteen and more), the tree up to its frame, the frame's
  // mask and geometry, the client's place; and the title bar's windows, since openbox makes one per button (a look
  // at each end, the window there, its children watched and their sizes, each button's state and name): no round
  // trip of its own. Opening costs a fixed few more.
  EXPECT_LE(desktop.x11().requestsSent(), 60 + 65 * windows.size());
}

// Requests are counted above; what a slow link multiplies is round trips. Through a proxy that counts them, a
// desktop started over twelve windows waits as often as one started over one, and a refresh of a dozen windows'
// changed properties waits once.
TEST_F(X11Backend, HowOftenTheBackendWaitsOnTheServerDoesNotGrowWithTheWindows) {
  TestClient app(session(), {.linger = true});
  std::vector<xcb_window_t> windows{app.open(WindowKind::normal, "title=First")};
  X11Truth truth(connection(), session().root());
  const auto allListed = [&] {
    return truth.waitUntil(
        [&] { return std::all_of(windows.begin(), windows.end(), [&](xcb_window_t w) { return truth.isManaged(w); }); },
        3s);
  };
  ASSERT_TRUE(allListed());
  std::uint64_t startingOverOne = 0;
  {
    RoundTripProxy proxy(session().displayNumber());
    RealDesktop desktop(session(), 1, {}, proxy.display());
    startingOverOne = proxy.turns();
  }
  for (int i = 0; i < 11; ++i) windows.push_back(app.open(WindowKind::normal, "title=More"));
  ASSERT_TRUE(allListed());
  RoundTripProxy proxy(session().displayNumber());
  RealDesktop desktop(session(), 1, {}, proxy.display());
  EXPECT_LE(proxy.turns(), startingOverOne + 2) << "over one window: " << startingOverOne;
  for (const xcb_window_t w : windows) ASSERT_NE(desktop.x11().mirror().find(w), nullptr);
  desktop.x11().dispatch();  // whatever the start left unread is taken in first

  // Three properties of each window change at once; their notes reach the backend's socket before it looks.
  const std::uint64_t before = proxy.bytesFromServer();
  for (const xcb_window_t w : windows) {
    const std::string title = "Changed " + hex(w);
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, w, truth.atom("_NET_WM_NAME"), truth.atom("UTF8_STRING"),
                        8, static_cast<std::uint32_t>(title.size()), title.data());
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(title.size()), title.data());
    const char wmClass[] = "changed\0Changed";
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof wmClass, wmClass);
  }
  truth.sync();
  constexpr std::uint64_t eventBytes = 32;
  ASSERT_TRUE(proxy.waitForBytesFromServer(before, 3 * eventBytes * windows.size(), 3s));
  proxy.resetTurns();
  desktop.x11().dispatch();
  EXPECT_LE(proxy.turns(), 1u);
  for (const xcb_window_t w : windows) EXPECT_EQ(desktop.x11().mirror().find(w)->title(), "Changed " + hex(w));
}

// One way of pressing the button. The modifiers in held are passed on to the click, and an empty
// list means a plain press.
struct ClosePress {
  const char* what;
  std::vector<Modifier> held;
};

class X11CloseButton : public X11Backend {
 protected:
  // Only the window manager's configuration differs from the default options; the press with Shift
  // held is made under it.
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
    // Each press gets its own client, window and desktop, because a successful press asks the
    // window to close.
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
    // The control for the press that follows: a third of the way across the frame, at the height
    // of the button's centre. For a frame about 420 wide that is some 140 pixels from its left
    // edge. If this closed the window too, the later close would prove nothing about the
    // rectangle.
    input.click({frame.origin.x + frame.size.width / 3, RealDesktop::centre(*button).y}, press.held);
    truth.sync();
    EXPECT_TRUE(truth.isManaged(window)) << press.what;
    input.click(RealDesktop::centre(*button), press.held);
    // The evidence is the client's own output, which carries the window's id. It shows that the
    // request reached this very window, independently of what the mirror says.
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
      [&](const platform::Event& event) { pressedOn.push_back(event.windowUnderMousePointerThatCanHandleThisEvent); });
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
  EXPECT_EQ(desktop.x11().ownerOf(*desktop.x11().mirror().find(window)), app.pid());
}

TEST_F(X11Backend, WhatDrawsTheDesktopOrAPanelIsNeverAnApplication) {
  TestClient fileManager(session(), {.windowClass = "Files", .linger = true});
  // The same process owns the desktop window and an ordinary one. The desktop window decides: the
  // process is no application, although its browser window can still be read.
  fileManager.open(WindowKind::desktop);
  const xcb_window_t browser = fileManager.open(WindowKind::normal, "title=Home");
  TestClient panel(session(), {.windowClass = "Panel", .linger = true});
  panel.open(WindowKind::dock);
  RealDesktop desktop(session());
  ASSERT_TRUE(desktop.waitForWindow(browser, 3s));
  platform::Workspace& workspace = *desktop.platform().workspace;
  EXPECT_EQ(workspace.runningApplicationWithProcessIdentifier(fileManager.pid()), nullptr);
  EXPECT_EQ(workspace.runningApplicationWithProcessIdentifier(panel.pid()), nullptr);
  // The window manager and this test's own process must not be listed as applications either.
  EXPECT_EQ(workspace.runningApplicationWithProcessIdentifier(session().windowManagerPid()), nullptr);
  EXPECT_EQ(workspace.runningApplicationWithProcessIdentifier(static_cast<platform::ProcessId>(::getpid())), nullptr);
  EXPECT_EQ(read(desktop, browser, "AXRole").error, ax::success) << "its windows are still windows";
  // A process that is not listed as an application must not be ended through the backend: the call
  // has to refuse, and the client has to be running afterwards.
  EXPECT_FALSE(desktop.x11().terminate(fileManager.pid()));
  EXPECT_TRUE(fileManager.process().running());
}

TEST_F(X11Backend, AnAppIsNamedByItsDesktopEntry) {
  // The entry goes into the session's own home and has to be there before the desktop is opened
  // below.
  const std::filesystem::path applications = session().home() + "/.local/share/applications";
  std::filesystem::create_directories(applications);
  // The temporary stream closes at the end of the statement, so the file is complete before
  // anything reads it.
  std::ofstream(applications / "org.example.Notes.desktop")
      << "[Desktop Entry]\nType=Application\nName=Notes Pro\nStartupWMClass=Notes\nExec=notes\n";
  // The window class matches the entry's StartupWMClass. The identifier then comes from the file
  // name without its extension, and the shown name from the Name key.
  TestClient app(session(), {.windowClass = "Notes", .linger = true});
  const xcb_window_t window = app.open(WindowKind::normal);
  RealDesktop desktop(session());
  ASSERT_TRUE(desktop.waitForWindow(window, 3s));
  const auto running = desktop.platform().workspace->runningApplicationWithProcessIdentifier(app.pid());
  ASSERT_NE(running, nullptr);
  EXPECT_EQ(running->bundleIdentifier(), "org.example.Notes");
  EXPECT_EQ(running->localizedName(), "Notes Pro");
}

// Dowsel's own process owning a normal window is still no application.
TEST_F(X11Backend, DowselsOwnWindowIsNoApplication) {
  X11Truth truth(connection(), session().root());
  const xcb_window_t own = xcb_generate_id(connection());
  xcb_create_window(connection(), XCB_COPY_FROM_PARENT, own, session().root(), 100, 100, 300, 200, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  const std::string windowClass = std::string("dowsel") + '\0' + "Dowsel" + '\0';
  xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, own, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(windowClass.size()), windowClass.data());
  xcb_map_window(connection(), own);
  truth.sync();
  RealDesktop desktop(session());
  ASSERT_TRUE(desktop.waitForWindow(own, 3s));
  const auto ownPid = static_cast<platform::ProcessId>(::getpid());
  EXPECT_EQ(desktop.x11().ownerOf(*desktop.x11().mirror().find(own)), ownPid);
  EXPECT_EQ(desktop.platform().workspace->runningApplicationWithProcessIdentifier(ownPid), nullptr);
  EXPECT_FALSE(desktop.x11().terminate(ownPid));
}

class X11TcpBackend : public X11Backend {
 protected:
  X11Session::Options sessionOptions() const override {
    X11Session::Options options;
    options.listenTcp = true;
    return options;
  }
};

// Whose window it is, is the X server's word alone: what the client claims (_NET_WM_PID naming a live bystander,
// WM_CLIENT_MACHINE) never makes another process the app's, and a client the server cannot name, or one of another
// machine, or one carried by a forwarder, is an application of its own that no pid stands for.
TEST_F(X11TcpBackend, WhoseWindowItIsIsTheServersWordAlone) {
  auto bystander = session().launch({"sleep", "60"});
  // A forwarder's local end: our client under ssh's name.
  const std::filesystem::path forwarder = session().home() + "/bin/ssh";
  std::filesystem::create_directories(forwarder.parent_path());
  std::filesystem::copy_file(TestClient::executable(), forwarder);
  const std::string overTcp = "127.0.0.1:" + std::to_string(session().displayNumber());

  struct Case {
    const char* what;
    TestClient::Options options;
    bool itsOwnProcess;  // else an application of its own, with no process
  };
  const Case cases[] = {
      {"a local client naming a bystander", {.windowClass = "Local", .linger = true, .netPid = bystander->pid()}, true},
      {"a client over TCP naming a bystander",
       {.windowClass = "Wire", .linger = true, .netPid = bystander->pid(), .display = overTcp},
       false},
      {"a client of another machine",
       {.windowClass = "Far", .linger = true, .clientMachine = "far.example.org"},
       false},
      {"a client calling its machine localhost",
       {.windowClass = "Here", .linger = true, .clientMachine = "localhost"},
       true},
  };
  std::vector<std::unique_ptr<TestClient>> clients;
  std::vector<xcb_window_t> windows;
  for (const Case& c : cases) {
    clients.push_back(std::make_unique<TestClient>(session(), c.options));
    windows.push_back(clients.back()->open(WindowKind::normal));
  }
  // Two apps of one remote machine through one ssh: two applications, neither of them ssh.
  auto forwarded = session().launch({forwarder.string(), "--linger"});
  ASSERT_TRUE(forwarded->waitForLine("ready", TestClient::timeout));
  forwarded->send("open normal class=Mail");
  forwarded->send("open normal class=Chat");
  std::vector<xcb_window_t> carried;
  for (int i = 0; i < 2; ++i) {
    const auto line = forwarded->waitForLine("window ", TestClient::timeout);
    ASSERT_TRUE(line) << describe(*forwarded);
    carried.push_back(parseWindow(line->substr(7)));
  }

  RealDesktop desktop(session());
  for (const xcb_window_t w : windows) ASSERT_TRUE(desktop.waitForWindow(w, 3s));
  for (const xcb_window_t w : carried) ASSERT_TRUE(desktop.waitForWindow(w, 3s));
  platform::Workspace& workspace = *desktop.platform().workspace;
  EXPECT_EQ(workspace.runningApplicationWithProcessIdentifier(bystander->pid()), nullptr);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const platform::ProcessId owner = desktop.x11().ownerOf(*desktop.x11().mirror().find(windows[i]));
    if (cases[i].itsOwnProcess) {
      EXPECT_EQ(owner, clients[i]->pid()) << cases[i].what;
    } else {
      EXPECT_TRUE(px11::isWindowsOnly(owner)) << cases[i].what << ": " << owner;
      ASSERT_NE(workspace.runningApplicationWithProcessIdentifier(owner), nullptr) << cases[i].what;
      EXPECT_EQ(workspace.runningApplicationWithProcessIdentifier(clients[i]->pid()), nullptr) << cases[i].what;
    }
  }
  const platform::ProcessId mail = desktop.x11().ownerOf(*desktop.x11().mirror().find(carried[0]));
  const platform::ProcessId chat = desktop.x11().ownerOf(*desktop.x11().mirror().find(carried[1]));
  EXPECT_TRUE(px11::isWindowsOnly(mail) && px11::isWindowsOnly(chat)) << mail << " " << chat;
  EXPECT_NE(mail, chat);
  EXPECT_EQ(workspace.runningApplicationWithProcessIdentifier(forwarded->pid()), nullptr);
}

// A manager may lay out its buttons after it has resized the frame the backend already read: a button that moves,
// shrinks or goes later is followed.
TEST_F(X11Backend, AButtonTheManagerChangesAfterItsFrameWasReadIsFollowed) {
  TestClient app(session(), {.linger = true});
  const xcb_window_t window = app.open(WindowKind::normal, "x=100 y=100 w=400 h=300 title=Draft");
  RealDesktop desktop(session());
  ASSERT_TRUE(desktop.runUntil([&] { return desktop.closeButton(window).has_value(); }, 3s));
  const platform::Rect before = *desktop.closeButton(window);
  // openbox's button window: the deepest window under the button's centre.
  const platform::Point centre = RealDesktop::centre(before);
  xcb_window_t button = session().root();
  for (;;) {
    xcb_translate_coordinates_reply_t* under = xcb_translate_coordinates_reply(
        connection(),
        xcb_translate_coordinates(connection(), session().root(), button, static_cast<std::int16_t>(centre.x),
                                  static_cast<std::int16_t>(centre.y)),
        nullptr);
    const xcb_window_t child = under != nullptr ? under->child : XCB_NONE;
    std::free(under);
    if (child == XCB_NONE) break;
    button = child;
  }
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection(), xcb_get_geometry(connection(), button), nullptr);
  ASSERT_NE(geometry, nullptr);
  const std::uint32_t narrower[] = {static_cast<std::uint32_t>(geometry->width - 4)};
  std::free(geometry);
  xcb_configure_window(connection(), button, XCB_CONFIG_WINDOW_WIDTH, narrower);
  xcb_flush(connection());
  EXPECT_TRUE(desktop.runUntil(
      [&] {
        const auto now = desktop.closeButton(window);
        return now && now->size.width == before.size.width - 4 && now->origin == before.origin;
      },
      2s));

  xcb_unmap_window(connection(), button);
  xcb_flush(connection());
  EXPECT_TRUE(desktop.runUntil([&] { return desktop.closeButton(window) != std::optional(before); }, 2s))
      << "a button gone is no close button there";
}

// Only a destroyed window is gone. One its app withdraws (to a tray) is kept, off the lists, and comes back as the
// same window; a destroy that follows the withdrawal at once finishes a close, one long after it does not.
TEST_F(X11Backend, OnlyADestroyedWindowIsToldAsDestroyed) {
  struct Case {
    const char* what;
    std::function<void(TestClient&, xcb_window_t)> act;
    bool destroyed;  // the window is gone from the server
    bool told;
  };
  const Case cases[] = {
      {"destroyed", [](TestClient& app, xcb_window_t w) { app.close(w); }, true, true},
      {"withdrawn", [](TestClient& app, xcb_window_t w) { app.withdraw(w); }, false, false},
      {"withdrawn, then destroyed at once",
       [](TestClient& app, xcb_window_t w) {
         app.withdraw(w);
         app.close(w);
       },
       true, true},
  };
  for (const Case& c : cases) {
    TestClient app(session(), {.windowClass = "Chat", .linger = true});
    const xcb_window_t kept = app.open(WindowKind::normal, "x=60 y=60 w=300 h=200 title=Kept");
    const xcb_window_t window = app.open(WindowKind::normal, "x=600 y=400 w=300 h=200 title=Hidden");
    RealDesktop desktop(session());
    ASSERT_TRUE(desktop.runUntil([&] { return desktop.windowsOf(app.pid()).size() == 2; }, 3s)) << c.what;
    Heard heard;
    const auto observer = listen(desktop, app.pid(), heard, {"AXWindowCreated"}, {window}, {"AXUIElementDestroyed"});
    ASSERT_NE(observer, nullptr);
    c.act(app, window);
    const auto settled = [&] {
      return desktop.windowsOf(app.pid()) == std::vector<platform::WindowID>{kept} &&
             (desktop.x11().mirror().find(window) == nullptr) == c.destroyed;
    };
    ASSERT_TRUE(desktop.runUntil(settled, 3s)) << c.what;
    EXPECT_EQ(heard.has("AXUIElementDestroyed", window), c.told) << c.what;
    const std::vector<platform::WindowInfo> onScreen = desktop.platform().windowServer->onScreenWindowList();
    EXPECT_TRUE(std::none_of(onScreen.begin(), onScreen.end(),
                             [&](const platform::WindowInfo& info) { return info.windowID == window; }))
        << c.what;
    if (c.destroyed) continue;
    EXPECT_EQ(text(desktop, window, "AXTitle"), "Hidden") << c.what << ": the element stays valid";
    app.show(window);
    ASSERT_TRUE(desktop.runUntil([&] { return desktop.windowsOf(app.pid()).size() == 2; }, 3s)) << c.what;
    EXPECT_TRUE(heard.notes.empty()) << c.what << ": it comes back as the window it was";
  }
}

// An app whose first window is a dialog is told launched at its first normal window, once, whether it ran before
// Dowsel did or not; its end is told to the termination observers only.
TEST_F(X11Backend, AnAppIsToldLaunchedOnceItHasANormalWindow) {
  for (const bool beforeDowsel : {true, false}) {
    const char* what = beforeDowsel ? "its dialog open before Dowsel starts" : "its dialog opened while Dowsel runs";
    std::optional<TestClient> app;
    xcb_window_t dialog = 0;
    if (beforeDowsel) {
      app.emplace(session(), TestClient::Options{.windowClass = "Setup", .linger = true});
      dialog = app->open(WindowKind::dialog, "title=Welcome");
      X11Truth truth(connection(), session().root());
      ASSERT_TRUE(truth.waitUntil([&] { return truth.isManaged(dialog); }, 3s));
    }
    RealDesktop desktop(session());
    std::vector<std::pair<platform::WorkspaceEvent, platform::ProcessId>> told;
    platform::Workspace& workspace = *desktop.platform().workspace;
    for (const auto event : {platform::WorkspaceEvent::didLaunchApplication,
                             platform::WorkspaceEvent::didTerminateApplication}) {
      workspace.addObserver(event, [&told, event](const platform::WorkspaceNotification& notification) {
        told.emplace_back(event, notification.application->processIdentifier());
      });
    }
    if (!beforeDowsel) {
      app.emplace(session(), TestClient::Options{.windowClass = "Setup", .linger = true});
      dialog = app->open(WindowKind::dialog, "title=Welcome");
    }
    ASSERT_TRUE(desktop.waitForWindow(dialog, 3s)) << what;
    const platform::ProcessId pid = app->pid();
    const auto launched = std::vector{std::pair{platform::WorkspaceEvent::didLaunchApplication, pid}};
    EXPECT_TRUE(told.empty()) << what;
    EXPECT_TRUE(workspace.runningApplicationWithProcessIdentifier(pid)->activationPolicy() !=
                platform::ActivationPolicy::regular)
        << what;

    const xcb_window_t main = app->open(WindowKind::normal, "title=Main");
    ASSERT_TRUE(desktop.runUntil([&] { return !told.empty(); }, 3s)) << what;
    EXPECT_EQ(told, launched) << what;
    EXPECT_EQ(workspace.runningApplicationWithProcessIdentifier(pid)->activationPolicy(),
              platform::ActivationPolicy::regular)
        << what;
    const xcb_window_t second = app->open(WindowKind::normal, "title=Second");
    ASSERT_TRUE(desktop.waitForWindow(second, 3s)) << what;
    ASSERT_TRUE(desktop.waitForWindow(main, 3s)) << what;
    EXPECT_EQ(told, launched) << what;

    app->quit();
    ASSERT_TRUE(desktop.runUntil([&] { return told.size() == 2; }, 3s)) << what;
    EXPECT_EQ(told.back(), std::pair(platform::WorkspaceEvent::didTerminateApplication, pid)) << what;
  }
}

// The focused window is the one openbox makes active, told on its own app as it changes.
TEST_F(X11Backend, TheFocusedWindowFollowsTheActiveWindow) {
  TestClient notes(session(), {.windowClass = "Notes", .linger = true});
  const xcb_window_t page = notes.open(WindowKind::normal, "x=60 y=60 w=300 h=200 title=Page");
  TestClient mail(session(), {.windowClass = "Mail", .linger = true});
  const xcb_window_t inbox = mail.open(WindowKind::normal, "x=600 y=400 w=300 h=200 title=Inbox");
  RealDesktop desktop(session());
  ASSERT_TRUE(desktop.waitForWindow(page, 3s));
  ASSERT_TRUE(desktop.waitForWindow(inbox, 3s));
  std::map<pid_t, Heard> heard;
  std::vector<std::unique_ptr<platform::Observer>> observers;
  for (const pid_t pid : {notes.pid(), mail.pid()}) {
    observers.push_back(listen(desktop, pid, heard[pid], {"AXFocusedWindowChanged"}));
  }
  platform::Accessibility& ax = *desktop.platform().accessibility;
  const auto focusedOf = [&](pid_t pid) -> std::optional<platform::WindowID> {
    const AttributeRead read = ax.copyAttributeValue(ax.createApplication(pid), "AXFocusedWindow");
    if (read.error != ax::success) return std::nullopt;
    return ax.getWindow(std::get<Element>(*read.value)).window;
  };
  X11Truth truth(connection(), session().root());
  const std::pair<xcb_window_t, pid_t> activations[] = {{page, notes.pid()}, {inbox, mail.pid()}, {page, notes.pid()}};
  for (const auto& [window, owner] : activations) {
    heard[owner].notes.clear();
    truth.requestActivate(window);
    ASSERT_TRUE(desktop.runUntil([&] { return heard[owner].has("AXFocusedWindowChanged", window); }, 3s))
        << hex(window);
    const pid_t other = owner == notes.pid() ? mail.pid() : notes.pid();
    EXPECT_EQ(focusedOf(owner), window);
    EXPECT_EQ(focusedOf(other), std::nullopt) << "another app's window is not its focused window";
    EXPECT_EQ(desktop.platform().workspace->frontmostApplication()->processIdentifier(), owner);
  }
}

// A minimised window is the app's window still, but not on the screen.
TEST_F(X11Backend, AMinimizedWindowIsOffTheScreenButStillTheAppsWindow) {
  TestClient app(session(), {.windowClass = "Notes", .linger = true});
  const xcb_window_t shown = app.open(WindowKind::normal, "x=60 y=60 w=300 h=200 title=Shown");
  const xcb_window_t minimized = app.open(WindowKind::normal, "x=600 y=400 w=300 h=200 title=Minimized");
  RealDesktop desktop(session());
  ASSERT_TRUE(desktop.runUntil([&] { return desktop.windowsOf(app.pid()).size() == 2; }, 3s));
  X11Truth truth(connection(), session().root());
  truth.requestIconify(minimized);
  const auto isMinimized = [&] {
    const AttributeRead read = this->read(desktop, minimized, "AXMinimized");
    return read.value && std::get<bool>(*read.value);
  };
  ASSERT_TRUE(desktop.runUntil(isMinimized, 3s));
  const std::vector<platform::WindowInfo> list = desktop.platform().windowServer->onScreenWindowList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].windowID, shown);
  const std::vector<platform::WindowID> windows = desktop.windowsOf(app.pid());
  EXPECT_EQ(std::set(windows.begin(), windows.end()), (std::set<platform::WindowID>{shown, minimized}));
}

class X11BareServer : public X11Test {
 protected:
  // Starts the X server alone, so nothing sets the property by which an EWMH window manager
  // announces itself.
  X11Session::Options sessionOptions() const override {
    X11Session::Options options;
    options.windowManager = false;
    return options;
  }
};

// The manager's end alone, with no other event beside it, is seen: its check window destroyed.
TEST_F(X11BareServer, AManagersEndAloneIsSeen) {
  X11Truth truth(connection(), session().root());
  const xcb_window_t check = xcb_generate_id(connection());
  xcb_create_window(connection(), 0, check, session().root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  for (const xcb_window_t on : {session().root(), check}) {
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, on, truth.atom("_NET_SUPPORTING_WM_CHECK"),
                        XCB_ATOM_WINDOW, 32, 1, &check);
  }
  truth.sync();
  RealDesktop desktop(session());
  ASSERT_TRUE(desktop.x11().windowManagerRuns());
  xcb_destroy_window(connection(), check);
  truth.sync();
  EXPECT_TRUE(desktop.runUntil([&] { return !desktop.x11().windowManagerRuns(); }, 2s));
}

// What a window manager publishes: a check window on the root that names itself. Anything else is no manager.
TEST_F(X11BareServer, OnlyACheckWindowThatNamesItselfIsAWindowManager) {
  struct Case {
    const char* what;
    int names;  // what the check window's own _NET_SUPPORTING_WM_CHECK holds: 0 itself, 1 another window, 2 none
    bool manager;
  };
  const Case cases[] = {{"it names itself", 0, true}, {"it names another window", 1, false}, {"it names none", 2, false}};
  session().useInThisProcess();
  X11Truth truth(connection(), session().root());
  for (const Case& c : cases) {
    xcb_window_t windows[2];
    for (xcb_window_t& w : windows) {
      w = xcb_generate_id(connection());
      xcb_create_window(connection(), 0, w, session().root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                        XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    const xcb_window_t check = windows[0];
    const auto point = [&](xcb_window_t on, xcb_window_t to) {
      xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, on, truth.atom("_NET_SUPPORTING_WM_CHECK"),
                          XCB_ATOM_WINDOW, 32, 1, &to);
    };
    point(session().root(), check);
    if (c.names == 0) point(check, check);
    if (c.names == 1) point(check, windows[1]);
    const std::string name = "Impostor";
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, check, truth.atom("_NET_WM_NAME"),
                        truth.atom("UTF8_STRING"), 8, static_cast<std::uint32_t>(name.size()), name.data());
    truth.sync();
    std::string problem;
    const auto desktop = px11::X11Desktop::open({}, problem);
    ASSERT_NE(desktop, nullptr) << problem;
    EXPECT_EQ(desktop->windowManagerRuns(), c.manager) << c.what;
    for (const xcb_window_t w : windows) xcb_destroy_window(connection(), w);
    truth.sync();
  }
}

}  // namespace
}  // namespace dowsel::testing::x11
