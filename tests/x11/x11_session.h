#pragma once

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "platform/posix/temporary_folder.h"

namespace dowsel::testing::x11 {

// An X session of a test's own: an Xvfb on a display number free here (no lock file, no socket file and no
// abstract socket of that number, since every xcb client tries the abstract one first and a server of another
// mount namespace may hold it) that it checks it holds once started (-displayfd says when), accepting only
// clients holding the session's cookie, openbox (or another window manager of window_managers.h) managing it,
// and a temporary folder holding the session's HOME, XDG_RUNTIME_DIR, XDG_CONFIG_HOME, XDG_CACHE_HOME and
// XDG_DATA_HOME. GSettings is kept in a key file there (GSETTINGS_BACKEND=keyfile), for the session's programs and
// for this process once it uses the session, so that no setting of the user's reaches a test. Nothing here reads or
// changes the DISPLAY of the user who runs the tests. Teardown signals only the pids it started, and waits for them.
//
//   X11Session::Options options;
//   options.rcXml = X11Session::closeWithModifiersRcXml();   // or leave empty for openbox's defaults
//   options.manager = "xfwm4";                                 // or any other of window_managers.h
//   X11Session::Unavailable unavailable;
//   auto session = X11Session::start(options, &unavailable);  // nullptr, and why, when it cannot start here
//   auto xterm = session->launch({"xterm"});                   // DISPLAY, HOME, XDG_*, XAUTHORITY set
//
// Tests use the X11Test fixture below rather than this directly. The pieces beside it: TestClient (our own
// client, test_client.h), XTestInput (real presses and keys, xtest_input.h), X11Truth (what the server and
// openbox say, and waits on it, x11_truth.h), openboxCloseButton (where openbox's close button is,
// openbox_geometry.h), ChildProcess (any program of the session, its output as lines, child_process.h).
class X11Session {
 public:
  struct Options {
    // openbox's configuration, written to a file of the session's own; empty for openbox's installed rc.xml.
    std::string rcXml;
    bool windowManager = true;  // false: a bare X server, for a test of what happens without one
    // Which one (window_managers.h): openbox, or another that start() may find missing or unable to start here,
    // which it then says as Unavailable. rcXml is openbox's only.
    std::string manager = "openbox";
    int screenWidth = 1280;
    int screenHeight = 1024;
    // Clients may also connect over TCP, as 127.0.0.1:N: for clients whose process the server cannot name.
    bool listenTcp = false;
    // Where the search for a free display number starts; by default a place that depends on the pid.
    std::optional<int> firstDisplay;
    // Files written into XDG_CONFIG_HOME before the window manager starts, by their path in it: a manager's
    // settings ("glib-2.0/settings/keyfile" for GSettings, "kwinrc").
    std::vector<std::pair<std::string, std::string>> configFiles;
  };

  // Why no session could be started when the X server, or a manager other than openbox, is not installed or
  // cannot start: the cases a test may skip.
  struct Unavailable {
    std::string reason;
  };

  // Starts Xvfb and (unless told not to) openbox, and returns once openbox has published
  // _NET_SUPPORTING_WM_CHECK and answered a request from its main loop (waiting on X events, bounded).
  // Throws std::runtime_error on any other failure.
  static std::unique_ptr<X11Session> start(const Options& options, Unavailable* unavailable);
  ~X11Session();
  X11Session(const X11Session&) = delete;
  X11Session& operator=(const X11Session&) = delete;

  // ":N", the display the session holds.
  const std::string& display() const { return display_; }
  int displayNumber() const { return displayNumber_; }
  // The test's own connection, to read the truth and send input with. Selects SubstructureNotify and
  // PropertyChange on the root, so waits on it wake when windows come, go, move or change.
  xcb_connection_t* connection() const { return connection_; }
  xcb_window_t root() const { return root_; }
  const std::string& home() const { return home_; }
  const std::string& runtimeDir() const { return runtimeDir_; }
  const std::string& configHome() const { return configHome_; }
  const std::string& authority() const { return authority_; }

  // A connection of the caller's own, with the session's cookie (the caller disconnects it): for a listener
  // beside the truth's connection. nullptr when it fails.
  xcb_connection_t* connect() const;
  // Points this process's DISPLAY and XAUTHORITY at the session, for code under test that connects as any
  // client does (xcb_connect(nullptr, ...)) in the test's own process, and its XDG_CONFIG_HOME and GSettings, for
  // code that reads the manager's settings. Each test runs in a process of its own.
  void useInThisProcess() const;

  // The environment a program of the session gets: DISPLAY, XAUTHORITY, HOME, the XDG folders above, PATH,
  // LANG=C.UTF-8, GSETTINGS_BACKEND=keyfile, and `extra` ("NAME=value") after them, overriding. Nothing else of the test's.
  std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const;
  // Starts a program in the session, with environment(extra).
  std::unique_ptr<ChildProcess> launch(std::vector<std::string> argv, const std::vector<std::string>& extra = {}) const;

  // Ends the X server, signalling only its own pid, and waits, bounded, for it to go: the display goes away under
  // its clients, openbox among them. False when it is still there at the bound.
  bool endServer();

  // Stops the X server (SIGSTOP to its own pid) or lets it go on (SIGCONT): while stopped it takes in nothing, as a
  // busy server takes in a client's end a while after its process has gone. The session's end lets it go on.
  void pauseServer(bool paused);

  // The window manager's pid (a test of "the window manager is never an application" needs it).
  pid_t windowManagerPid() const;
  // The window openbox names in _NET_SUPPORTING_WM_CHECK.
  xcb_window_t windowManagerCheckWindow() const { return wmCheck_; }

  // Ends the openbox the session started, with that signal to its pid, and waits (bounded) for it to exit.
  void stopWindowManager(int signal);
  // Starts openbox again, as at the start, and returns once it manages the screen.
  void startWindowManager();
  // `openbox --restart` (openbox lets go of every window and starts itself anew); returns once the new start
  // manages the screen.
  void restartWindowManager();

  // An rc.xml that, beyond openbox's defaults, closes a window on a press of its close button with Shift, Alt,
  // Control or Super held (as a Mac does whatever is held) and moves openbox's Alt-drag to Super+Alt.
  static std::string closeWithModifiersRcXml();

 private:
  X11Session() = default;
  // Until openbox (a new start of it, never a check window it made before a restart) has taken the screen and
  // answers from its main loop. Throws std::runtime_error when it does not in time.
  void awaitWindowManager();
  // Starts a manager other than openbox, and returns once it manages a window of ours; false, with the reason,
  // when it is not installed or does not take the screen.
  bool startOtherManager(const Options& options, Unavailable* unavailable);

  std::unique_ptr<platform::posix::TemporaryFolder> folder_;
  std::string home_, runtimeDir_, configHome_, authority_, display_;
  int displayNumber_ = -1;
  std::unique_ptr<ChildProcess> server_;
  bool serverPaused_ = false;
  std::unique_ptr<ChildProcess> bus_;  // a session bus, for a manager that reads its settings over one
  std::unique_ptr<ChildProcess> windowManager_;
  std::vector<std::string> windowManagerArgv_;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_window_t wmCheck_ = 0;
  std::string cookie_;
};

// The fixture of the x11 group: a fresh session per test, so tests run in parallel, each on a display of its own.
// Skips, saying so, only when no X server is installed. Override sessionOptions() for a custom rc.xml.
class X11Test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  virtual X11Session::Options sessionOptions() const { return {}; }

  X11Session& session() { return *session_; }
  xcb_connection_t* connection() { return session_->connection(); }

 private:
  std::unique_ptr<X11Session> session_;
};

}  // namespace dowsel::testing::x11
