#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/x11/atspi_close_buttons.h"
#include "platform/x11/close_button.h"
#include "platform/x11/connection.h"
#include "platform/x11/desktop_entries.h"
#include "platform/x11/desktop_entry_watch.h"
#include "platform/x11/drawn_close_button.h"
#include "platform/x11/element_object.h"
#include "platform/x11/modifier_keys.h"
#include "platform/x11/pointer_buttons.h"
#include "platform/x11/process_identity.h"
#include "platform/x11/window_mirror.h"

namespace dowsel::platform::x11 {

class X11Accessibility;
class X11Workspace;
class X11Events;
class X11WindowServer;
class X11RunLoop;
struct ObserverCore;

// One application as the X11 desktop shows it: a process owning managed windows, as the X server names it; or,
// for clients whose process Dowsel may not signal, the windows of one class from one machine (isWindowsOnly).
struct AppRecord {
  ProcessId pid = 0;
  std::optional<std::string> bundleID;
  std::optional<std::string> name;
  std::string desktopEntryID;  // empty without an entry
  bool regular = false;        // it has had a normal window
  bool desktop = false;        // Dowsel, the window manager, the X server, or what draws the desktop or a panel
  bool announced = false;      // its launch was told, or is held while `naming`
  bool terminated = false;
  int pidfd = -1;
  std::optional<Instant> closingUntil;  // asked to close its windows; once they are gone, on its way out
  std::unique_ptr<Timer> leaving;       // no window left after a request: the time it has to end by itself
  std::unique_ptr<Timer> naming;        // its launch, held while its toolkit may still name it by its entry
  // Its process has ended (`terminated`) and the server has not yet destroyed its windows: the termination is told
  // once they have gone, or when this runs out.
  std::unique_ptr<Timer> windowsGoing;
  bool declined = false;                // it offers no polite way to quit that is left to ask: left running
};

// The real X11 desktop of an EWMH window manager, over xcb: a mirror of the managed windows, kept from X
// events, answers the accessibility reads; applications are the processes owning them; presses are XInput 2's.
// Everything runs on the thread that calls dispatch().
class X11Desktop {
 public:
  struct Options {
    const char* display = nullptr;  // none: $DISPLAY
    ProcessId ownPID = 0;           // Dowsel: never an application
    // An application's own quit (its desktop entry's "quit" action over D-Bus); true when it was delivered.
    std::function<bool(const std::string& desktopEntryID, ProcessId pid)> quitOverBus;
    std::vector<std::string> dataFolders = DesktopEntries::dataFolders();
    // The session bus whose accessibility bus places the close buttons of title bars apps draw; empty: the
    // environment's.
    std::string sessionBus;
  };

  // None, with the problem in words, when the display cannot be watched.
  static std::unique_ptr<X11Desktop> open(Options options, std::string& problem);
  ~X11Desktop();
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  // Ready to read when the X server or a watched process has something: the one descriptor an event loop
  // watches. dispatch() takes all of it, without blocking.
  int fileDescriptor() const { return epoll_; }
  void dispatch();

  // The program's clock (for how long a polite quit waits for the windows to go) and main run loop (whose timers
  // the desktop's run loop hands on, and which times how long an app has to end by itself). Both outlive the desktop.
  void attach(const Clock& clock, RunLoop& timers);
  // The accessibility, workspace, events, window list and run loop of this desktop.
  void fill(Platform& platform);

  // What the tests and benchmarks look at.
  const WindowMirror& mirror() const { return mirror_; }
  // Whether an EWMH window manager runs, as last seen: without one nothing is decided.
  bool windowManagerRuns() const { return connection_->wmCheckWindow() != 0; }
  std::uint64_t requestsSent() const { return connection_->requestsSent(); }
  const std::map<ProcessId, AppRecord>& applications() const { return apps_; }
  // AT-SPI's calls so far, and the round trips of the last read of a drawn title bar.
  std::uint64_t accessibilityCalls() const { return drawnTitleBars_->callsMade(); }
  int lastDrawnTitleBarRoundTrips() const { return lastDrawnRoundTrips_; }

  // For the services.
  const AppRecord* application(ProcessId pid) const;     // a running application, never the desktop's own
  std::vector<WindowId> windowsOf(ProcessId pid) const;  // front to back
  // The application a managed window belongs to; 0 for a window the desktop has not taken in.
  ProcessId ownerOf(const ManagedWindow& window) const;
  std::optional<Rect> closeButtonOf(const ManagedWindow& window) const;
  bool closeAllowed(const ManagedWindow& window) const;
  std::string subroleOf(const ManagedWindow& window) const;
  bool hidden(const ManagedWindow& window) const;
  Atom atom(AtomName name) const { return connection_->atom(name); }
  bool terminate(ProcessId pid);
  bool isTerminated(ProcessId pid) const;
  bool quitDeclined(ProcessId pid) const;
  void addObserver(const std::shared_ptr<ObserverCore>& observer);
  std::optional<Point> pointer();
  // The press being told to the monitors, with the place read for it.
  std::optional<Point> pressPosition() const { return pressPosition_; }
  bool connected() const { return !connection_->broken(); }
  // Why the connection to the X server has broken (an XCB_CONN_ code), 0 while it stands.
  int connectionError() const { return connection_->error(); }

 private:
  struct Notification {
    ObjectKey registeredOn;
    std::string name;
    ObjectKey about;
  };

  explicit X11Desktop(Options options, std::unique_ptr<Connection> connection);
  bool setUp(std::string& problem);
  void managerChanged();
  // The rc.xml openbox names on the root; empty under another manager, or an openbox started without one.
  std::string openboxConfigFile();
  void applyChanges(const MirrorChanges& changes);
  void track(const ManagedWindow& window);
  // The bundle identifier, name and desktop entry the window gives its application.
  struct Identity {
    std::optional<std::string> bundleID;
    std::optional<std::string> name;
    std::string desktopEntryID;
  };
  Identity identify(const ManagedWindow& window);
  ProcessId ownerFor(const ManagedWindow& window);
  void processExited(int pidfd);
  // Whether the mirror still holds a window of the application's, listed or withdrawn.
  bool holdsWindowsOf(ProcessId pid) const;
  // Tells the terminations held for windows that have gone since.
  void endWithWindowsGone();
  void windowsWaitEnded(ProcessId pid);
  void ended(std::map<ProcessId, AppRecord>::iterator app);
  void deliver();
  void press();
  void awaitEnd(AppRecord& app);
  void endOfWait(ProcessId pid);
  void namingEnded(ProcessId pid);
  void askToQuit(AppRecord& app);
  // Notes a press on the close button of the window in front there, as the window manager draws it, or of one
  // its app has just withdrawn.
  void noteClosePress(Point at, std::optional<WindowID> pressedOn);
  bool closePressedOn(WindowId window) const;
  // Drops what the desktop holds of a window the mirror no longer has.
  void dropWindow(WindowId window);
  // A withdrawn window that closed after all (its red dot was pressed): gone for the mirror and the desktop.
  void closeHidden(WindowId window);
  void postClosed(WindowId window);
  void post(ObjectKey registeredOn, std::string name, ObjectKey about);
  // Title bars the apps draw: their close buttons are read through AT-SPI, in the background.
  void readDrawnTitleBar(const ManagedWindow& window);
  void takeDrawnTitleBars();

  Options options_;
  const Clock* clock_ = nullptr;
  std::unique_ptr<Connection> connection_;
  WindowMirror mirror_;
  FrameStyle frameStyle_;
  std::optional<DesktopEntries> entries_;  // read at the first application, and again after they changed
  DesktopEntryWatch entryWatch_;
  bool entriesChanged_ = false;
  ProcessId wmPID_ = 0;
  ProcessId serverPID_ = 0;
  bool serverNamesOurPids_ = false;  // the pids it names are of this machine's processes: it names ours
  std::string hostName_;
  std::map<ProcessId, AppRecord> apps_;
  std::unordered_map<WindowId, ProcessId> owners_;
  std::map<std::pair<std::string, std::string>, ProcessId> windowsOnlyApps_;  // (machine, class) → id
  ProcessId nextWindowsOnlyApp_ = firstWindowsOnlyApp;
  std::vector<ProcessId> launched_;    // to tell, in order
  std::vector<ProcessId> terminated_;  // to tell, in order
  std::vector<Notification> notifications_;
  std::vector<std::weak_ptr<ObserverCore>> observers_;
  std::optional<Point> pressPosition_;
  struct ClosePress {
    WindowId window = 0;
    Instant at;
  };
  std::optional<ClosePress> closePress_;     // the last press on a close button
  std::map<WindowId, Instant> withdrawnAt_;  // windows their apps hid lately, and when
  ModifierKeys modifierKeys_;
  bool keyboardRemapped_ = false;
  PointerButtons pointerButtons_;
  bool pointerRemapped_ = false;
  int epoll_ = -1;
  bool serverGone_ = false;
  std::unique_ptr<AtspiCloseButtons> drawnTitleBars_;
  std::map<WindowId, DrawnCloseButton> drawnCloseButtons_;
  int lastDrawnRoundTrips_ = 0;

  std::unique_ptr<X11Accessibility> accessibility_;
  std::unique_ptr<X11Workspace> workspace_;
  std::unique_ptr<X11Events> events_;
  std::unique_ptr<X11WindowServer> windowServer_;
  std::unique_ptr<X11RunLoop> runLoop_;

  friend class X11Workspace;
  friend class X11Events;
};

}  // namespace dowsel::platform::x11
