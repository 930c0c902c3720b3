#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace dowsel::platform::sim {

// How an application answers a polite quit request.
enum class QuitResponse {
  honours,   // terminate() answers true; it exits `quitAfter` later
  declines,  // terminate() answers true; it keeps running
  refuses,   // terminate() answers false (not delivered); it keeps running
};

struct AppSpec {
  ProcessId pid = 0;
  std::optional<std::string> bundleID;
  std::optional<std::string> name;
  ActivationPolicy policy = ActivationPolicy::regular;
  Duration quitAfter = Duration::microseconds(500'000);
  QuitResponse quit = QuitResponse::honours;
  bool observerFails = false;  // AXObserverCreate fails for it
  bool hung = false;           // every accessibility call to it times out
};

enum class CloseButtonKind {
  normal,
  none,      // the "AXCloseButton" read answers -25205
  disabled,  // "AXEnabled" is false
  noFrame,   // its "AXPosition" cannot be read
};

struct WindowSpec {
  std::string id;  // unique for the session
  ProcessId pid = 0;
  std::string title;
  std::optional<Rect> frame;  // none: 100,100,800,600 for the first window, each later one 30 further
  std::string role = "AXWindow";
  std::optional<std::string> subrole = "AXStandardWindow";  // none: the read answers -25205
  CloseButtonKind closeButton = CloseButtonKind::normal;
  bool silent = false;        // no "AXWindowCreated" goes out
  bool unobserved = false;    // registering notifications on it fails
  bool passesClicks = false;  // presses go through it to whatever lies below (an overlay)
};

// Whose attribute an injected answer replaces.
struct Target {
  enum class Kind { window, closeButton, application };
  Kind kind = Kind::window;
  std::string windowID;  // window and closeButton
  ProcessId pid = 0;     // application
};

// An injected answer to an attribute read.
struct AttributeOverride {
  enum class Kind { error, noValue, value };
  Kind kind = Kind::error;
  AXError error = axerror::success;
  Value value = std::string();
};

// What is on the simulated screen at one moment, for drawing it: the model's own state, not what injected
// answers make the accessibility reads say.
struct DesktopSnapshot {
  struct App {
    ProcessId pid = 0;
    std::optional<std::string> bundleID;
    std::optional<std::string> name;
    ActivationPolicy policy = ActivationPolicy::regular;
    bool hung = false;
    bool operator==(const App&) const = default;
  };
  struct Window {
    std::string id;
    ProcessId pid = 0;
    std::string title;
    Rect frame;
    std::optional<std::string> subrole;
    CloseButtonKind closeButton = CloseButtonKind::normal;
    Rect closeButtonFrame;
    int sheets = 0;  // sheets up on it
    bool operator==(const Window&) const = default;
  };

  std::vector<App> apps;        // running, in the workspace's order: Dowsel's own process first
  std::vector<Window> windows;  // open, front to back
  std::optional<ProcessId> frontmost;
  bool operator==(const DesktopSnapshot&) const = default;
};

// A simulated macOS session on a virtual clock: a stand-in for the operating system that the
// program reaches through platform() and that tests and the replayer drive through the rest.
// Nothing sleeps; time moves only through advanceBy/advanceTo.
class Desktop {
 public:
  static constexpr ProcessId ownPID = 77;
  static constexpr const char* ownBundleID = "app.dowsel.Dowsel";
  // The one display; an event's own location counts from its bottom-left corner.
  static constexpr Size mainDisplay{1920, 1080};

  // homeDirectory must exist; the program's files live below it by the Linux rules.
  explicit Desktop(std::string homeDirectory);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // The services the program uses. Bind it with platform::bind(desktop.platform()).
  const Platform& platform() const;
  const std::string& homeDirectory() const;

  // Time, counted from the session's start on the clock that never jumps. advanceTo runs, in due order,
  // everything due up to and including the new time.
  Instant now() const;
  void advanceBy(Duration d);
  void advanceTo(Instant t);
  // The time of day jumps by d (a time-server correction, the user setting the clock); durations go on.
  void stepTimeOfDay(Duration d);
  // Runs what is due now (queued notifications, events), without moving the clock.
  void runDue();
  // Real time, for a session people watch: the clock follows `clock`'s uptime from now on, `speed` times as
  // fast (a replay watched sped up), a hung app's call really blocks, and `scheduled` hears of every step
  // queued (on the thread that queued it), so that an event loop can call runDue() when nextDue() comes. Tests do
  // this only with a clock of their own.
  void followRealTime(const Clock& clock, std::function<void()> scheduled, double speed = 1);
  // `scheduled` hears of nothing more, and is not running anywhere once this returns: its owner may go.
  void detachScheduled();
  // Lets go of what the program left queued or registered (steps, workspace observers, event monitors), so that
  // what they hold goes now, while the services it may still call stand. The destructor does it too.
  void dropProgramCallbacks();
  std::optional<Instant> nextDue() const;
  // How long the followed clock must run for this one to reach t (rounded up to the microsecond); zero once it
  // has. Without real time, the plain difference.
  Duration realTimeUntil(Instant t) const;

  // Where the program's standard error goes (called on the log's thread). Default: discarded.
  void setConsoleSink(std::function<void(std::string_view)> sink);

  // Accessibility trust.
  void setTrusted(bool trusted);

  // Applications. Adding one launches it: the launch notification is queued now.
  void addApplication(const AppSpec& app);
  // The app exits by itself: its windows vanish without notifications; termination is announced.
  void quitApplication(ProcessId pid);
  // An activation (the Dock, the app switcher): the app becomes frontmost and its windows come in front of
  // all others, keeping their order.
  void setFrontmost(std::optional<ProcessId> pid);
  void setHung(ProcessId pid, bool hung);
  void setOwnActivationPolicy(ActivationPolicy policy);
  bool isRunning(ProcessId pid) const;
  bool hasApplication(ProcessId pid) const;  // ever added, running or not
  // Whether the program asked its own application object to terminate.
  bool ownTerminationRequested() const;
  // Polite quit requests delivered to pid so far.
  int terminateRequests(ProcessId pid) const;

  // Windows. Opening one queues "AXWindowCreated" to the app's observers (unless silent).
  void openWindow(const WindowSpec& window);
  // Closed without a click (cmd-W, a menu, the app itself): "AXUIElementDestroyed" goes out.
  void closeWindow(const std::string& windowID);
  // The user clicks into the window: it comes in front of every other and its app becomes frontmost.
  void raiseWindow(const std::string& windowID);
  void moveWindow(const std::string& windowID, Point origin);
  void resizeWindow(const std::string& windowID, Size size);
  void addSheet(const std::string& windowID);
  void removeSheet(const std::string& windowID);
  bool hasWindow(const std::string& windowID) const;  // open now
  std::optional<Rect> windowFrame(const std::string& windowID) const;
  // The close button sits at (x+8, y+6), 14 × 16, and moves with the window.
  std::optional<Rect> closeButtonFrame(const std::string& windowID) const;
  DesktopSnapshot snapshot() const;
  // Called after every change of what the snapshot holds, from inside the operation making it: whoever draws
  // the desktop takes the snapshot later. Default: none.
  void onChange(std::function<void()> changed);

  // Events: the pointer moves to the point and every global left-mouse-down monitor gets the event.
  void click(Point at, ModifierFlags modifiers);
  // A press on the centre of the window's close button.
  void clickCloseButton(const std::string& windowID, ModifierFlags modifiers);

  // Faults. With times, only the next `times` reads are replaced.
  void overrideAttribute(const Target& target, const std::string& attribute, const AttributeOverride& answer,
                         std::optional<int> times = std::nullopt);
  void resetAttribute(const Target& target, const std::string& attribute);
  // The login item. None: registering and unregistering succeed (and set the status to enabled and
  // notRegistered); otherwise both fail with this description and change nothing.
  void setLoginItemStatus(LoginItem::Status status);
  void setLoginItemFailure(std::optional<std::string> description);
  int loginItemRegistrations() const;    // attempts, failed ones included
  int loginItemUnregistrations() const;  // likewise

  // What the program does on the desktop that is not a log line, one line each as it happens, without the
  // leading "» " (an empty text is an empty line of an alert's informative text): "policy regular",
  // "activated", "activated pid 501", "opened https://dowsel.app/help", "revealed /home/u/.config/Dowsel/config.txt",
  // "clipboard set", "access prompt", "open panel: TITLE" then "  chose PATH" per path or "  cancelled",
  // "terminating", and an alert as "alert: MESSAGE", "  LINE" per informative line ("" for an empty one) and
  // "  [FIRST] [SECOND] → CHOSEN". What a second copy does starts with "copy: ". Called on the main thread.
  // Default: none.
  void setTraceSink(std::function<void(const std::string& line)> sink);

  // The program's own bundle information ("CFBundleShortVersionString", "CFBundleVersion"); none removes the
  // key. Default: the version and build the program was built with.
  void setOwnBundleInfo(const std::string& key, std::optional<std::string> value);
  // Default: macOS 14.5.0 on "arm64".
  void setOperatingSystem(const OperatingSystem& system);
  // An application bundle on disk at the path (its display name is the path's last component), with this
  // identifier or none. The application for an identifier is the first bundle declared with it.
  void addBundle(const std::string& path, std::optional<std::string> bundleID);

  // Alerts are answered at once: by this button, used once, else by the first. An answer the alert does
  // not have is a problem (see takeProblem) and the first button is chosen.
  void setAlertAnswer(std::optional<std::string> button);
  // Instead of an answer: the next alert ends without a choice, as when the program is asked to quit while it
  // shows; traced "  [FIRST] [SECOND] → no answer".
  void endNextAlertUnanswered();
  // The next open panel ends with these paths chosen and confirmed, or cancelled when none (the default).
  void setOpenPanelChoice(std::optional<std::vector<std::string>> paths);
  std::optional<std::string> clipboard() const;

  // From now on every URL request is answered with this status and body, `after` the request was sent.
  void setServerReply(int status, std::string body, Duration after);
  // From now on every transfer fails with this localized description, `after` the request was sent.
  // Before either is set, every request fails 0.1 s after it is sent, the server not being found.
  void setServerFailure(std::string description, Duration after);
  const std::vector<URLRequest>& requests() const;

  // The user opens the running program again (from the Finder).
  void reopen();
  // Another copy of the program (pid 78, the same bundle identifier) starts: it is running while `launch`
  // runs with that copy's own platform (its pid, its application object, its desktop actions traced with
  // "copy: "), and has exited when `launch` returns.
  static constexpr ProcessId secondCopyPID = 78;
  void runSecondCopy(const std::function<void(const Platform& platform)>& launch);

  // Whether the program asked the desktop for something a script cannot have meant (an alert answer it does
  // not have); cleared by the call.
  std::optional<std::string> takeProblem();

  // Accessibility calls made so far, in all and by operation name
  // ("copyAttributeValue", "createObserver", "addNotification", ...).
  std::uint64_t accessibilityCallCount() const;
  // Reads of the window server's on-screen window list so far.
  int windowListReads() const;
  std::map<std::string, std::uint64_t> accessibilityCallsByOperation() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace dowsel::platform::sim
