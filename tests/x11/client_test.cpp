// Our test client under openbox: the windows it opens are managed as the kinds the rules tell apart, and it
// behaves as the apps the stories need (lingering, unsaved changes, ignoring SIGTERM, quitting by itself).
#include <signal.h>
#include <sys/wait.h>

#include <ostream>

#include "test_client.h"
#include "x11_session.h"
#include "x11_truth.h"

namespace dowsel::testing::x11 {
namespace {

using namespace std::chrono_literals;

class X11ClientTest : public X11Test {
 protected:
  X11Truth& x() { return *truth_; }
  // When the base SetUp skips, truth_ stays null; gtest does not run the test body then, so x() is
  // not reached.
  void SetUp() override {
    X11Test::SetUp();
    if (!IsSkipped()) truth_ = std::make_unique<X11Truth>(connection(), session().root());
  }
  // Waits until openbox lists the window and has framed it.
  bool managed(xcb_window_t window) {
    return x().waitUntil([&] { return x().isManaged(window) && x().frameExtents(window); }, 2s);
  }
  // True at once for a window that was never managed, so tests wait for managed() first.
  bool gone(xcb_window_t window) {
    return x().waitUntil([&] { return !x().isManaged(window); }, 2s);
  }

 private:
  std::unique_ptr<X11Truth> truth_;
};

struct KindCase {
  WindowKind kind;
  const char* type;
  bool managed;   // in _NET_CLIENT_LIST
  bool titleBar;  // openbox draws one, with a close button
};
void PrintTo(const KindCase& c, std::ostream* out) { *out << name(c.kind); }

class X11ClientKinds : public X11ClientTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(X11ClientKinds, OpenboxManagesEachKindAsItsType) {
  const auto& c = GetParam();
  TestClient app(session());
  // The client makes a dialog transient for its newest normal window, so this one must be open
  // before it. For the other kinds the test checks that no owner is set.
  xcb_window_t owner = app.open(WindowKind::normal);
  xcb_window_t window = app.open(c.kind);
  ASSERT_TRUE(x().waitUntil([&] { return x().isManaged(window) == c.managed && x().frameExtents(window); }, 2s));
  EXPECT_EQ(x().windowTypes(window), std::vector<std::string>{c.type});
  EXPECT_EQ(x().frameExtents(window)->top > 0, c.titleBar);
  auto actions = x().allowedActions(window);
  // An untitled window has no button but may still be closed; desktop and dock must not offer the
  // action.
  EXPECT_EQ(std::find(actions.begin(), actions.end(), "_NET_WM_ACTION_CLOSE") != actions.end(),
            c.titleBar || c.kind == WindowKind::untitled);
  if (c.kind == WindowKind::dialog)
    EXPECT_EQ(x().transientFor(window), owner);
  else
    EXPECT_FALSE(x().transientFor(window));
}

// The empty prefix leaves the suite name bare, and the lambda names the cases by kind; these names
// must be unique and valid in a gtest name.
INSTANTIATE_TEST_SUITE_P(, X11ClientKinds,
                         ::testing::Values(KindCase{WindowKind::normal, "_NET_WM_WINDOW_TYPE_NORMAL", true, true},
                                           KindCase{WindowKind::dialog, "_NET_WM_WINDOW_TYPE_DIALOG", true, true},
                                           KindCase{WindowKind::utility, "_NET_WM_WINDOW_TYPE_UTILITY", true, true},
                                           KindCase{WindowKind::untitled, "_NET_WM_WINDOW_TYPE_NORMAL", true, false},
                                           KindCase{WindowKind::desktop, "_NET_WM_WINDOW_TYPE_DESKTOP", true, false},
                                           KindCase{WindowKind::dock, "_NET_WM_WINDOW_TYPE_DOCK", true, false}),
                         [](const auto& info) { return std::string(name(info.param.kind)); });

// One client writes _NET_WM_PID and the other does not, yet clientPid must find the right process
// for both.
TEST_F(X11ClientTest, IdentityIsAsToldAndXResourceFindsThePidEitherWay) {
  TestClient withPid(session(), {.windowClass = "Notes"});
  TestClient withoutPid(session(), {.windowClass = "Sketch", .setPid = false});
  xcb_window_t a = withPid.open(WindowKind::normal, "title=Draft — 1 “quoted”");
  xcb_window_t b = withoutPid.open(WindowKind::normal);
  xcb_window_t second = withoutPid.open(WindowKind::normal, "class=Sketch-palette");  // as a Tk app's second window
  ASSERT_TRUE(managed(a) && managed(b) && managed(second));
  EXPECT_EQ(x().wmName(a), "Draft — 1 “quoted”");
  EXPECT_EQ(x().wmClass(a), std::make_pair(std::string("notes"), std::string("Notes")));
  EXPECT_EQ(x().wmClass(second)->second, "Sketch-palette");
  EXPECT_EQ(x().wmPid(a), uint32_t(withPid.pid()));
  EXPECT_FALSE(x().wmPid(b));
  EXPECT_EQ(x().clientPid(a), withPid.pid());
  EXPECT_EQ(x().clientPid(b), withoutPid.pid());
  EXPECT_EQ(x().clientPid(second), withoutPid.pid());
}

TEST_F(X11ClientTest, TitleChangesAreSeen) {
  TestClient app(session());
  xcb_window_t w = app.open(WindowKind::normal);
  x().watch(w);
  // The client answers a title command only on error, so the test waits for the property itself.
  app.setTitle(w, "Renamed");
  EXPECT_TRUE(x().waitUntil([&] { return x().wmName(w) == "Renamed"; }, 2s));
}

struct LastWindowCase {
  const char* name;
  bool linger;
  bool closeBySelf;  // the app's own Ctrl+W, else a close request through the window manager
};
void PrintTo(const LastWindowCase& c, std::ostream* out) { *out << c.name; }

class X11ClientLastWindow : public X11ClientTest, public ::testing::WithParamInterface<LastWindowCase> {};

TEST_P(X11ClientLastWindow, ExitsAfterItsLastWindowUnlessItLingers) {
  const auto& c = GetParam();
  TestClient app(session(), {.linger = c.linger});
  xcb_window_t first = app.open(WindowKind::normal);
  xcb_window_t second = app.open(WindowKind::normal);
  ASSERT_TRUE(managed(first) && managed(second));
  // Closing the first must not end the client, whatever linger says: the second is still open.
  for (xcb_window_t w : {first, second}) {
    if (c.closeBySelf) {
      app.close(w);
    } else {
      x().requestClose(w);
      // A close that comes through the window manager makes the client say "delete-request" and
      // then "closed".
      ASSERT_TRUE(app.waitForLine("delete-request " + hex(w)));
      ASSERT_TRUE(app.waitForLine("closed " + hex(w)));
    }
    EXPECT_TRUE(gone(w));
  }
  if (c.linger) {
    EXPECT_TRUE(app.process().running());
    // 0ms looks at what has arrived so far, without waiting for a line that should not come.
    EXPECT_FALSE(app.waitForLine("exiting", 0ms));
  } else {
    EXPECT_TRUE(app.waitForLine("exiting last-window"));
    // waitForExit gives the raw waitpid status, so 0 means a normal exit with code 0; a timeout
    // gives nullopt and fails too.
    EXPECT_EQ(app.process().waitForExit(2s), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(, X11ClientLastWindow,
                         ::testing::Values(LastWindowCase{"QuitsOnItsOwn", false, true},
                                           LastWindowCase{"QuitsAfterCloseRequests", false, false},
                                           LastWindowCase{"Lingers", true, true},
                                           LastWindowCase{"LingersAfterCloseRequests", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(X11ClientTest, UnsavedChangesKeepTheWindowAndShowADialogOverIt) {
  TestClient app(session(), {.linger = true, .unsaved = true});
  xcb_window_t w = app.open(WindowKind::normal);
  ASSERT_TRUE(managed(w));
  x().requestClose(w);
  auto refused = app.waitForLine("refused " + hex(w));
  ASSERT_TRUE(refused) << describe(app.process());
  // The line holds the window's id and then the dialog's, so the text after the last space is the
  // dialog: "refused 0x600001 0x600002" gives 0x600002.
  xcb_window_t dialog = parseWindow(refused->substr(refused->rfind(' ') + 1));
  ASSERT_TRUE(managed(dialog));
  EXPECT_EQ(x().transientFor(dialog), w);
  EXPECT_EQ(x().windowTypes(dialog), std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"});
  EXPECT_EQ(x().wmName(dialog), "Unsaved changes");
  EXPECT_TRUE(x().isManaged(w));
  // The dialog is no answer to a later "open".
  xcb_window_t another = app.open(WindowKind::utility);
  EXPECT_NE(another, dialog);
  EXPECT_TRUE(managed(another));
  EXPECT_EQ(x().windowTypes(another), std::vector<std::string>{"_NET_WM_WINDOW_TYPE_UTILITY"});

  // Asked again, it keeps the one dialog; closing the dialog cancels; once saved, the window closes.
  x().requestClose(w);
  // The first "refused" line is already taken, so this needs a new one; equality of the whole line
  // shows that the dialog's id is unchanged.
  EXPECT_EQ(app.waitForLine("refused " + hex(w)), *refused);
  // The dialog is exempt from the refusal although unsaved is still on.
  x().requestClose(dialog);
  EXPECT_TRUE(app.waitForLine("closed " + hex(dialog)));
  app.setUnsaved(false);
  x().requestClose(w);
  EXPECT_TRUE(app.waitForLine("closed " + hex(w)));
  EXPECT_TRUE(gone(w));
}

TEST_F(X11ClientTest, SigtermEndsItUnlessItIgnoresIt) {
  TestClient polite(session());
  TestClient stubborn(session(), {.ignoreSigterm = true});
  polite.open(WindowKind::normal);
  stubborn.open(WindowKind::normal);
  // open has returned an id, so the client is past setting up its signalfd and reads SIGTERM
  // instead of dying of it.
  polite.process().signal(SIGTERM);
  stubborn.process().signal(SIGTERM);
  EXPECT_TRUE(polite.waitForLine("exiting sigterm"));
  // An optional holding 0 is true, so this checks that the process ended, not how.
  EXPECT_TRUE(polite.process().waitForExit(2s));
  // The line comes first: it shows that the signal was handled, so running() afterwards means the
  // client survived it.
  EXPECT_TRUE(stubborn.waitForLine("sigterm ignored"));
  EXPECT_TRUE(stubborn.process().running());
}

TEST_F(X11ClientTest, QuitClosesEveryWindowAndExits) {
  // With linger on, running out of windows cannot end the client, so the exit must come from quit.
  TestClient app(session(), {.linger = true});
  xcb_window_t a = app.open(WindowKind::normal);
  xcb_window_t b = app.open(WindowKind::utility);
  ASSERT_TRUE(managed(a) && managed(b));
  app.quit();
  EXPECT_TRUE(app.waitForLine("exiting quit"));
  EXPECT_EQ(app.process().waitForExit(2s), 0);
  // quit says no "closed" lines, so the window manager's list is what shows that both are gone.
  EXPECT_TRUE(gone(a) && gone(b));
}

TEST_F(X11ClientTest, ABadCommandIsReportedAndChangesNothing) {
  TestClient app(session());
  // Sent as a raw line, because open() takes a WindowKind and could not name a bad one.
  app.process().send("open sideways");
  EXPECT_TRUE(app.waitForLine("error unknown window kind sideways"));
  app.process().send("close 0x1");
  EXPECT_TRUE(app.waitForLine("error no window 0x1"));
  // The client answers "error not key=value: notakeyvalue", and open() turns that into an
  // exception.
  EXPECT_THROW(app.open(WindowKind::normal, "notakeyvalue"), std::runtime_error);
  // The client has no window and does not linger, yet it stays: it checks for the last window only
  // when one is destroyed.
  EXPECT_TRUE(app.process().running());
}

TEST_F(X11ClientTest, EndsWhenItsStandardInputCloses) {
  // These options rule out the last window and SIGTERM as causes of the exit, which leaves the
  // closed input.
  TestClient app(session(), {.linger = true, .ignoreSigterm = true});
  app.open(WindowKind::normal);
  app.process().closeInput();
  EXPECT_TRUE(app.waitForLine("exiting stdin-closed"));
  EXPECT_TRUE(app.process().waitForExit(2s));
}

}  // namespace
}  // namespace dowsel::testing::x11
