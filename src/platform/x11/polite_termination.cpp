// Quitting an application politely: its windows asked to close as a taskbar asks, then time to end by itself,
// then its own quit on the bus, then SIGTERM only where the process handles it; never a kill.
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/x11/accessibility_service.h"
#include "platform/x11/desktop.h"

namespace dowsel::platform::x11 {
namespace {

// How long after asking an application's windows to close it is still asked to quit once they have gone.
const Duration closingWait = Duration::seconds(20.0);
// How long an application without windows has to end by itself before it is asked again: the verification's
// first look. An app saving its session on the way out is never hurried.
const Duration leaveWait = Duration::seconds(2.0);

}  // namespace

bool X11Desktop::terminate(ProcessId pid) {
  const auto found = apps_.find(pid);
  if (found == apps_.end() || found->second.desktop || found->second.terminated) return false;
  AppRecord& app = found->second;
  app.declined = false;
  const std::vector<WindowId> windows = windowsOf(pid);
  if (windows.empty()) {
    awaitEnd(app);
    return true;
  }
  // As a taskbar asks: an application with unsaved work asks the user.
  xcb_connection_t* c = connection_->xcb();
  for (const WindowId window : windows) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(AtomName::netCloseWindow);
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = 2;  // from a pager or taskbar: the user's own request
    xcb_send_event(c, 0, connection_->root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
  }
  connection_->counted(windows.size());
  xcb_flush(c);
  if (clock_ != nullptr) app.closingUntil = clock_->uptime() + closingWait;
  return !connection_->broken();
}

void X11Desktop::awaitEnd(AppRecord& app) {
  if (app.leaving) return;
  app.leaving = runLoop_->scheduledTimer(leaveWait, [this, pid = app.pid] { endOfWait(pid); });
}

void X11Desktop::endOfWait(ProcessId pid) {
  const auto found = apps_.find(pid);
  if (found == apps_.end() || found->second.terminated) return;
  AppRecord& app = found->second;
  app.leaving.reset();
  // A window came again: the app is staying.
  if (!windowsOf(pid).empty()) return;
  if (isWindowsOnly(pid)) {
    ended(found);
    return;
  }
  askToQuit(app);
}

void X11Desktop::askToQuit(AppRecord& app) {
  if (options_.quitOverBus && !app.desktopEntryID.empty() && options_.quitOverBus(app.desktopEntryID, app.pid)) {
    return;
  }
  // What a session sends at log-out, and only to a process that handles it: to any other it is a kill.
  if (app.pidfd >= 0 && catchesSignal(app.pid, SIGTERM) &&
      syscall(SYS_pidfd_send_signal, app.pidfd, SIGTERM, nullptr, 0) == 0) {
    return;
  }
  app.declined = true;
}

bool X11Desktop::isTerminated(ProcessId pid) const {
  const auto found = apps_.find(pid);
  if (found == apps_.end() || found->second.terminated) return true;
  if (found->second.pidfd >= 0 || isWindowsOnly(pid)) return false;
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

bool X11Desktop::quitDeclined(ProcessId pid) const {
  const auto found = apps_.find(pid);
  return found != apps_.end() && found->second.declined;
}

}  // namespace dowsel::platform::x11
