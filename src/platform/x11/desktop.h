#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/x11/close_button.h"
#include "platform/x11/connection.h"
#include "platform/x11/desktop_entries.h"
#include "platform/x11/element_object.h"
#include "platform/x11/modifier_keys.h"
#include "platform/x11/window_mirror.h"

namespace dowsel::platform::x11 {

class X11Accessibility;
class X11Workspace;
class X11Events;
class X11WindowServer;
class X11RunLoop;
struct ObserverCore;

// One application as the X11 desktop shows it: a process owning managed windows.
struct AppRecord {
  ProcessId pid = 0;
  std::optional<std::string> bundleID;
  std::optional<std::string> name;
  std::string desktopEntryID;  // empty without an entry
  bool regular = false;        // it has had a normal window
  bool desktop = false;        // Dowsel, the window manager, or what draws the desktop or a panel: never an application
  bool announced = false;      // its launch was told
  bool terminated = false;
  int pidfd = -1;
  std::optional<Instant> closingUntil;  // asked to close its windows; once they are gone, asked to quit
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
  // the desktop's run loop hands on). Both outlive the desktop.
  void attach(const Clock& clock, RunLoop& timers);
  // The accessibility, workspace, events, window list and run loop of this desktop.
  void fill(Platform& platform);

  // What the tests and benchmarks look at.
  const WindowMirror& mirror() const { return mirror_; }
  std::uint64_t requestsSent() const { return connection_->requestsSent(); }
  const std::map<ProcessId, AppRecord>& applications() const { return apps_; }

  // For the services.
  const AppRecord* application(ProcessId pid) const;     // a running application, never the desktop's own
  std::vector<WindowId> windowsOf(ProcessId pid) const;  // front to back
  std::optional<Rect> closeButtonOf(const ManagedWindow& window) const { return closeButtonRect(window, frameStyle_); }
  bool closeAllowed(const ManagedWindow& window) const;
  std::string subroleOf(const ManagedWindow& window) const;
  bool hidden(const ManagedWindow& window) const;
  Atom atom(AtomName name) const { return connection_->atom(name); }
  bool terminate(ProcessId pid);
  bool isTerminated(ProcessId pid) const;
  void addObserver(const std::shared_ptr<ObserverCore>& observer);
  std::optional<Point> pointer();
  // The press being told to the monitors, with the place read for it.
  std::optional<Point> pressPosition() const { return pressPosition_; }
  bool connected() const { return !connection_->broken(); }

 private:
  struct Notification {
    ObjectKey registeredOn;
    std::string name;
    ObjectKey about;
  };

  explicit X11Desktop(Options options, std::unique_ptr<Connection> connection);
  bool setUp(std::string& problem);
  // The rc.xml openbox names on the root; empty under another manager, or an openbox started without one.
  std::string openboxConfigFile();
  void applyChanges(const MirrorChanges& changes);
  void track(const ManagedWindow& window);
  void processExited(int pidfd);
  void deliver();
  void press();
  bool quitWithoutWindows(AppRecord& app);
  void post(ObjectKey registeredOn, std::string name, ObjectKey about);

  Options options_;
  const Clock* clock_ = nullptr;
  std::unique_ptr<Connection> connection_;
  WindowMirror mirror_;
  FrameStyle frameStyle_;
  std::optional<DesktopEntries> entries_;  // read at the first application
  ProcessId wmPID_ = 0;
  std::map<ProcessId, AppRecord> apps_;
  std::vector<ProcessId> launched_;    // to tell, in order
  std::vector<ProcessId> terminated_;  // to tell, in order
  std::vector<Notification> notifications_;
  std::vector<std::weak_ptr<ObserverCore>> observers_;
  std::optional<Point> pressPosition_;
  ModifierKeys modifierKeys_;
  bool keyboardRemapped_ = false;
  int epoll_ = -1;
  bool serverGone_ = false;

  std::unique_ptr<X11Accessibility> accessibility_;
  std::unique_ptr<X11Workspace> workspace_;
  std::unique_ptr<X11Events> events_;
  std::unique_ptr<X11WindowServer> windowServer_;
  std::unique_ptr<X11RunLoop> runLoop_;

  friend class X11Workspace;
  friend class X11Events;
};

}  // namespace dowsel::platform::x11
