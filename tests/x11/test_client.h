#pragma once

#include <xcb/xcb.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "child_process.h"
#include "x11_session.h"

namespace dowsel::testing::x11 {

// The kinds of window the rules tell apart.
enum class WindowKind {
  normal,    // _NET_WM_WINDOW_TYPE_NORMAL, a title bar with a close button
  dialog,    // _NET_WM_WINDOW_TYPE_DIALOG, transient for another of the client's windows
  utility,   // _NET_WM_WINDOW_TYPE_UTILITY, a palette
  untitled,  // normal, but _MOTIF_WM_HINTS asks for no decorations: no title bar, no close button
  desktop,   // _NET_WM_WINDOW_TYPE_DESKTOP over the whole screen, as a file manager draws the desktop
  dock,      // _NET_WM_WINDOW_TYPE_DOCK along the top, as a panel
  popup,     // override-redirect, as a menu or a notification: the window manager never sees it
  overlay,   // a popup whose input shape is empty: presses go through it to what lies below
};
std::string_view name(WindowKind kind);

// Our own X client, `dowsel_x11_test_client`, driven over its standard input and read from its standard output,
// one line per fact. Its protocol (what TestClient sends and waits for):
//
//   command line   --class CLASS    WM_CLASS class (instance: CLASS in lower case); default DowselTestClient
//                  --no-pid         no _NET_WM_PID on its windows (X-Resource still finds the pid)
//                  --linger         keeps running after its last window is gone (else exits then)
//                  --ignore-sigterm SIGTERM is reported ("sigterm ignored") and otherwise ignored
//                  --unsaved        starts with unsaved changes
//                  --sigterm-default  no SIGTERM handler: a SIGTERM ends it at once, unreported (else "exiting
//                  sigterm")
//                  --machine HOST   WM_CLIENT_MACHINE HOST instead of this host's name
//                  --net-pid PID    _NET_WM_PID PID instead of its own
//                  --exit-late MS PATH  once its last window is gone, writes PATH MS milliseconds later and exits
//                  --withdraw       a WM_DELETE_WINDOW withdraws the window (hides it, to a tray) instead of
//                                   destroying it, as an app that lingers in the tray
//                  --keep           a WM_DELETE_WINDOW is reported and the window kept, silently: a button that
//                                   can be pressed again and again
//   stdin          open KIND [for=0xID] [class=CLASS] [x=N y=N] [w=N h=N] [unsaved=on] [title=TEXT TO END OF LINE]
//                       KIND as name(WindowKind); a dialog without for= is transient for the last normal window;
//                       unsaved=on: that window alone refuses a WM_DELETE_WINDOW as "unsaved on" does
//                  open KIND ... [instance=NAME] [group=0xID] [client-leader=0xID] [desktop-file=NAME]
//                       WM_CLASS instance NAME; WM_HINTS window group; WM_CLIENT_LEADER; _KDE_NET_WM_DESKTOP_FILE
//                  leader [class=CLASS]   a window never mapped, of that WM_CLASS, as toolkits' group leader
//                       [maximized=on]  asks the window manager to maximise it
//                       [strut=off]     a dock that reserves no room: windows lie under it
//                  close 0xID       destroys that window itself, as the app's own Ctrl+W
//                  title 0xID TEXT  sets _NET_WM_NAME and WM_NAME
//                  unsaved on|off   while on, a WM_DELETE_WINDOW keeps the window and opens a dialog over it
//                  quit             destroys its windows and exits, as the app's own Quit
//                  withdraw 0xID    withdraws that window itself (ICCCM 4.1.4: unmapped, a synthetic UnmapNotify)
//                  show 0xID        maps a withdrawn window again
//                  type 0xID KIND   sets _NET_WM_WINDOW_TYPE as for KIND; "none" deletes it
//                  transient 0xID 0xOWNER   sets WM_TRANSIENT_FOR; "none" deletes it
//                  class 0xID INSTANCE CLASS   sets WM_CLASS, as a toolkit that names a window once it is mapped
//   stdout         ready PID
//                  leader 0xID                   created by "leader"
//                  window 0xID KIND              created by "open" (before the window manager maps it)
//                  mapped 0xID                   the window manager mapped it
//                  delete-request 0xID           WM_DELETE_WINDOW arrived
//                  refused 0xID 0xDIALOG         kept, with unsaved changes, and the dialog over it opened (once)
//                  closed 0xID                   it destroyed that window
//                  unsaved on|off                the state is set: a later WM_DELETE_WINDOW meets it
//                  withdrawn 0xID                it withdrew that window
//                  type 0xID KIND, transient 0xID 0xOWNER   the property is set (or deleted: "none")
//                  class 0xID INSTANCE CLASS     WM_CLASS is set
//                  sigterm ignored
//                  exiting REASON                REASON: last-window, late (PATH written), quit, sigterm,
//                                                stdin-closed, x-connection
//                  error TEXT                    a command it did not understand
// It exits when its standard input closes, so a test that ends never leaves one behind.
//
//   TestClient app(session(), {.windowClass = "Notes", .linger = true});
//   xcb_window_t w = app.open(WindowKind::normal, "title=Draft");
//   app.setUnsaved(true);
//   ASSERT_TRUE(app.waitForLine("refused " + hex(w)));
class TestClient {
 public:
  struct Options {
    std::string windowClass = "DowselTestClient";
    bool setPid = true;
    bool linger = false;
    bool ignoreSigterm = false;
    bool unsaved = false;
    // What a quit may meet.
    bool handlesSigterm = true;
    std::string clientMachine = {};    // empty: this host's name
    std::optional<pid_t> netPid = {};  // none: its own
    std::optional<milliseconds> exitLate = {};
    std::string savePath = {};  // written on the late exit
    std::string display = {};   // DISPLAY for it, as "127.0.0.1:N" over TCP; empty: the session's
    bool withdrawOnClose = false;
    bool keep = false;
  };
  static constexpr milliseconds timeout{5000};

  TestClient(const X11Session& session, Options options);
  TestClient(const X11Session& session) : TestClient(session, Options{}) {}

  // Opens a window and returns its id once the window manager has mapped it. `arguments` as in the protocol
  // ("for=0x200001 title=Save?"). Throws std::runtime_error when the client does not answer in time.
  xcb_window_t open(WindowKind kind, std::string_view arguments = {});
  // Makes an unmapped leader window ("class=Demo") and returns its id.
  xcb_window_t leader(std::string_view arguments = {});
  // The app closes the window itself; returns once it says so.
  void close(xcb_window_t window);
  void setTitle(xcb_window_t window, std::string_view title);
  // Returns once the app says it holds. Throws std::runtime_error when the client does not answer in time.
  void setUnsaved(bool unsaved);
  void quit();

  // The app hides the window by itself; returns once it says so.
  void withdraw(xcb_window_t window);
  // Maps a withdrawn window again; returns once the window manager has mapped it.
  void show(xcb_window_t window);
  // Changes what kind of window it is: the type as for `kind` ("none": no type), the owner it is transient for
  // (0: none). Each returns once the app says it is set.
  void setType(xcb_window_t window, std::string_view kind);
  void setTransientFor(xcb_window_t window, xcb_window_t owner);
  // Gives the window another WM_CLASS; returns once the app says it is set.
  void setClass(xcb_window_t window, std::string_view instance, std::string_view className);

  // The next line not yet taken that starts with `prefix` (see ChildProcess::waitForLine).
  std::optional<std::string> waitForLine(std::string_view prefix, milliseconds within = timeout);
  pid_t pid() const { return process_->pid(); }
  // The windows open() returned and close() has not closed, with their kinds, in the order they were opened.
  const std::vector<std::pair<xcb_window_t, WindowKind>>& windows() const { return windows_; }
  ChildProcess& process() { return *process_; }

  // The path of the built executable.
  static std::string executable();

 private:
  std::string expect(std::string_view prefix);
  std::unique_ptr<ChildProcess> process_;
  std::vector<std::pair<xcb_window_t, WindowKind>> windows_;
};

// "0x1a00003", as the client writes window ids.
std::string hex(xcb_window_t window);
// The window id at the start of `text` ("0x1a00003 ..."); 0 when there is none.
xcb_window_t parseWindow(std::string_view text);

}  // namespace dowsel::testing::x11
