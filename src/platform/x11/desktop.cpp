#include "platform/x11/desktop.h"

#include <signal.h>
#include <sys/epoll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xinput.h>

#include <cerrno>
#include <cstdlib>

#include "platform/x11/accessibility_service.h"
#include "platform/x11/event_service.h"
#include "platform/x11/title_layout.h"
#include "platform/x11/workspace_service.h"

namespace dowsel::platform::x11 {
namespace {

// How long after asking an application's windows to close it is still asked to quit once they have gone.
const Duration closingWait = Duration::seconds(20.0);

int pidfdOpen(ProcessId pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// Only the user's own processes are ever applications: another user's cannot be ours to quit.
bool ownedByUs(ProcessId pid) {
  struct stat info {};
  const std::string path = "/proc/" + std::to_string(pid);
  return ::stat(path.c_str(), &info) == 0 && info.st_uid == ::getuid();
}

template <typename Reply>
struct Owned {
  Reply* reply;
  ~Owned() { std::free(reply); }
};

}  // namespace

std::unique_ptr<X11Desktop> X11Desktop::open(Options options, std::string& problem) {
  std::unique_ptr<Connection> connection = Connection::open(options.display, problem);
  if (!connection) return nullptr;
  std::unique_ptr<X11Desktop> desktop(new X11Desktop(std::move(options), std::move(connection)));
  if (!desktop->setUp(problem)) return nullptr;
  return desktop;
}

X11Desktop::X11Desktop(Options options, std::unique_ptr<Connection> connection)
    : options_(std::move(options)), connection_(std::move(connection)), mirror_(*connection_) {}

X11Desktop::~X11Desktop() {
  for (const auto& [pid, app] : apps_) {
    if (app.pidfd >= 0) ::close(app.pidfd);
  }
  if (epoll_ >= 0) ::close(epoll_);
}

bool X11Desktop::setUp(std::string& problem) {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event watch{};
  watch.events = EPOLLIN;
  watch.data.fd = connection_->fileDescriptor();
  if (epoll_ < 0 || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, watch.data.fd, &watch) != 0) {
    problem = "cannot watch the X11 connection";
    return false;
  }
  xcb_connection_t* c = connection_->xcb();
  frameStyle_ = frameStyleFor(connection_->wmName());
  const ClosePlace place = closePlaceFor(connection_->wmName(), openboxConfigFile(), configFolders());
  frameStyle_.closeSide = place.side;
  frameStyle_.buttonsBeyondClose = place.buttonsBeyond;

  // The window manager's own process is the desktop, not an application.
  if (connection_->hasXRes()) {
    const xcb_res_client_id_spec_t spec{connection_->wmCheckWindow(), XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    const auto cookie = xcb_res_query_client_ids(c, 1, &spec);
    connection_->counted();
    const Owned<xcb_res_query_client_ids_reply_t> reply{xcb_res_query_client_ids_reply(c, cookie, nullptr)};
    if (reply.reply != nullptr) {
      for (auto it = xcb_res_query_client_ids_ids_iterator(reply.reply); it.rem > 0;
           xcb_res_client_id_value_next(&it)) {
        if (it.data->length == 4) wmPID_ = static_cast<ProcessId>(*xcb_res_client_id_value_value(it.data));
      }
    }
  }

  struct {
    xcb_input_event_mask_t head;
    std::uint32_t bits;
  } presses{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
            XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS |
                XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
  xcb_input_xi_select_events(c, connection_->root(), 1, &presses.head);
  connection_->counted();
  modifierKeys_.load(*connection_);

  accessibility_ = std::make_unique<X11Accessibility>(*this);
  workspace_ = std::make_unique<X11Workspace>(*this);
  events_ = std::make_unique<X11Events>(*this);
  windowServer_ = std::make_unique<X11WindowServer>(*this);
  runLoop_ = std::make_unique<X11RunLoop>();

  // What runs already was not launched now: nothing is told.
  const MirrorChanges initial = mirror_.start();
  for (const WindowId id : initial.added) {
    if (const ManagedWindow* window = mirror_.find(id)) track(*window);
  }
  launched_.clear();
  for (auto& [pid, app] : apps_) app.announced = !app.desktop;
  xcb_flush(c);
  return !connection_->broken();
}

std::string X11Desktop::openboxConfigFile() {
  if (connection_->wmName() != "Openbox") return {};
  xcb_connection_t* c = connection_->xcb();
  const auto cookie = xcb_get_property(c, 0, connection_->root(), atom(AtomName::obConfigFile),
                                       XCB_GET_PROPERTY_TYPE_ANY, 0, propertyWords);
  connection_->counted();
  const Connection::Property property{xcb_get_property_reply(c, cookie, nullptr)};
  return decodeText(property.value(), connection_->textTypes()).value_or("");
}

void X11Desktop::attach(const Clock& clock, RunLoop& timers) {
  clock_ = &clock;
  runLoop_->setTimers(timers);
}

void X11Desktop::fill(Platform& platform) {
  platform.accessibility = accessibility_.get();
  platform.workspace = workspace_.get();
  platform.events = events_.get();
  platform.windowServer = windowServer_.get();
  platform.runLoop = runLoop_.get();
}

const AppRecord* X11Desktop::application(ProcessId pid) const {
  const auto found = apps_.find(pid);
  if (found == apps_.end() || found->second.desktop || found->second.terminated) return nullptr;
  return &found->second;
}

std::vector<WindowId> X11Desktop::windowsOf(ProcessId pid) const {
  std::vector<WindowId> windows;
  const std::vector<WindowId>& stacking = mirror_.stacking();
  for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
    const ManagedWindow* window = mirror_.find(*it);
    if (window != nullptr && window->pid() == pid) windows.push_back(*it);
  }
  return windows;
}

bool X11Desktop::closeAllowed(const ManagedWindow& window) const {
  return !window.allowedActionsSet || window.has(window.allowedActions, atom(AtomName::netWmActionClose));
}

bool X11Desktop::hidden(const ManagedWindow& window) const {
  return window.has(window.states, atom(AtomName::netWmStateHidden));
}

std::string X11Desktop::subroleOf(const ManagedWindow& window) const {
  const auto is = [&](AtomName type) { return window.has(window.types, atom(type)); };
  if (is(AtomName::netWmWindowTypeDialog)) return "AXDialog";
  if (is(AtomName::netWmWindowTypeUtility) || is(AtomName::netWmWindowTypeToolbar) ||
      is(AtomName::netWmWindowTypeMenu)) {
    return "AXFloatingWindow";
  }
  if (window.transientFor != 0) return "AXDialog";
  if (window.types.empty() || is(AtomName::netWmWindowTypeNormal)) return "AXStandardWindow";
  return "AXUnknown";
}

void X11Desktop::track(const ManagedWindow& window) {
  const ProcessId pid = window.pid();
  if (pid <= 0) return;
  const bool drawsDesktop = window.has(window.types, atom(AtomName::netWmWindowTypeDesktop)) ||
                            window.has(window.types, atom(AtomName::netWmWindowTypeDock));
  const bool normal = subroleOf(window) == "AXStandardWindow";
  auto found = apps_.find(pid);
  if (found == apps_.end()) {
    AppRecord app;
    app.pid = pid;
    app.desktop = pid == options_.ownPID || pid == wmPID_ || !ownedByUs(pid);
    if (!entries_) entries_ = DesktopEntries::scan(options_.dataFolders);
    const std::string& windowClass = window.wmClass.className;
    if (const auto entry = entries_->find(window.gtkApplicationId, windowClass)) {
      app.bundleID = entry->id;
      app.name = entry->name;
      app.desktopEntryID = entry->id;
    } else if (!windowClass.empty()) {
      app.bundleID = windowClass;
      app.name = windowClass;
    }
    app.pidfd = pidfdOpen(pid);
    if (app.pidfd >= 0) {
      epoll_event watch{};
      watch.events = EPOLLIN;
      watch.data.fd = app.pidfd;
      ::epoll_ctl(epoll_, EPOLL_CTL_ADD, app.pidfd, &watch);
    }
    found = apps_.emplace(pid, std::move(app)).first;
  }
  AppRecord& app = found->second;
  if (drawsDesktop) app.desktop = true;
  if (normal) app.regular = true;
  if (!app.announced && !app.desktop) {
    app.announced = true;
    launched_.push_back(pid);
  }
}

void X11Desktop::post(ObjectKey registeredOn, std::string name, ObjectKey about) {
  notifications_.push_back({registeredOn, std::move(name), about});
}

void X11Desktop::applyChanges(const MirrorChanges& changes) {
  for (const ManagedWindow& window : changes.removed) {
    const ObjectKey key{ObjectKind::window, window.id};
    post(key, "AXUIElementDestroyed", key);
  }
  for (const WindowId id : changes.added) {
    const ManagedWindow* window = mirror_.find(id);
    if (window == nullptr) continue;
    track(*window);
    post({ObjectKind::application, window->pid()}, "AXWindowCreated", {ObjectKind::window, id});
  }
  for (const WindowChange& change : changes.changed) {
    const ManagedWindow* window = mirror_.find(change.window);
    if (window == nullptr) continue;
    const ObjectKey key{ObjectKind::window, change.window};
    if (any(change.change, Change::kind)) track(*window);
    if (any(change.change, Change::moved)) post(key, "AXWindowMoved", key);
    // A close button that moved within the frame, came, went or changed its state: read it again.
    if (any(change.change, Change::resized | Change::closeButton | Change::kind)) post(key, "AXWindowResized", key);
    if (any(change.change, Change::title)) post(key, "AXTitleChanged", key);
  }
  if (changes.activeChanged) {
    if (const ManagedWindow* active = mirror_.find(mirror_.activeWindow())) {
      post({ObjectKind::application, active->pid()}, "AXFocusedWindowChanged", {ObjectKind::window, active->id});
    }
  }
  // An application asked to close its windows is asked to quit once they have all gone.
  if (!changes.removed.empty() && clock_ != nullptr) {
    for (auto& [pid, app] : apps_) {
      if (!app.closingUntil || !windowsOf(pid).empty()) continue;
      const bool inTime = clock_->uptime() <= *app.closingUntil;
      app.closingUntil.reset();
      if (inTime) quitWithoutWindows(app);
    }
  }
}

void X11Desktop::addObserver(const std::shared_ptr<ObserverCore>& observer) {
  std::erase_if(observers_, [](const auto& weak) { return weak.expired(); });
  observers_.push_back(observer);
}

void X11Desktop::deliver() {
  std::vector<Notification> notifications = std::move(notifications_);
  notifications_.clear();
  for (const Notification& note : notifications) {
    const std::vector<std::weak_ptr<ObserverCore>> observers = observers_;
    for (const auto& weak : observers) {
      const auto observer = weak.lock();
      if (!observer || !observer->source.attached || observer->owner == nullptr || !observer->callback) continue;
      const auto registration = observer->registrations.find({note.registeredOn, note.name});
      if (registration == observer->registrations.end()) continue;
      observer->callback(*observer->owner, elementFor(note.about), note.name, registration->second);
    }
  }
}

std::optional<Point> X11Desktop::pointer() {
  xcb_connection_t* c = connection_->xcb();
  const auto cookie = xcb_query_pointer(c, connection_->root());
  connection_->counted();
  const Owned<xcb_query_pointer_reply_t> reply{xcb_query_pointer_reply(c, cookie, nullptr)};
  if (reply.reply == nullptr) return std::nullopt;
  return Point{static_cast<double>(reply.reply->root_x), static_cast<double>(reply.reply->root_y)};
}

void X11Desktop::press() {
  xcb_connection_t* c = connection_->xcb();
  const auto cookie = xcb_query_pointer(c, connection_->root());
  connection_->counted();
  const Owned<xcb_query_pointer_reply_t> reply{xcb_query_pointer_reply(c, cookie, nullptr)};
  if (reply.reply == nullptr) return;
  const Point at{static_cast<double>(reply.reply->root_x), static_cast<double>(reply.reply->root_y)};
  const double screenHeight = xcb_setup_roots_iterator(xcb_get_setup(c)).data->height_in_pixels;
  pressPosition_ = at;
  // The keys held when the server saw the press; Caps Lock as it is now.
  const std::uint16_t mask = modifierKeys_.mask() | (reply.reply->mask & XCB_MOD_MASK_LOCK);
  // The root's child under the pointer is a frame, or a window the manager did not frame.
  std::optional<WindowID> pressedOn;
  if (const ManagedWindow* window = mirror_.findByFrame(reply.reply->child)) pressedOn = window->id;
  events_->tell(Event{modifierFlagsOf(mask), Point{at.x, screenHeight - at.y}, pressedOn});
  pressPosition_.reset();
}

void X11Desktop::dispatch() {
  std::vector<int> exited;
  epoll_event ready[16];
  const int count = ::epoll_wait(epoll_, ready, 16, 0);
  for (int i = 0; i < count; ++i) {
    if (ready[i].data.fd != connection_->fileDescriptor()) exited.push_back(ready[i].data.fd);
  }

  xcb_connection_t* c = connection_->xcb();
  MirrorChanges changes;
  for (;;) {
    xcb_generic_event_t* event = xcb_poll_for_event(c);
    if (event == nullptr) {
      if (!mirror_.needsRefresh()) break;
      mirror_.refresh(changes);
      continue;
    }
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    const bool isInput =
        (event->response_type & 0x7F) == XCB_GE_GENERIC && generic->extension == connection_->xinputOpcode();
    const std::uint32_t detail =
        isInput ? reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event)->detail : 0;
    if ((event->response_type & 0x7F) == XCB_MAPPING_NOTIFY) keyboardRemapped_ = true;
    if (isInput &&
        (generic->event_type == XCB_INPUT_RAW_KEY_PRESS || generic->event_type == XCB_INPUT_RAW_KEY_RELEASE)) {
      if (keyboardRemapped_) {
        modifierKeys_.load(*connection_);
        keyboardRemapped_ = false;
      }
      modifierKeys_.key(detail, generic->event_type == XCB_INPUT_RAW_KEY_PRESS);
    } else if (isInput && generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS && detail == 1) {
      // The watchers see the screen as it was when the press came.
      if (mirror_.needsRefresh()) mirror_.refresh(changes);
      applyChanges(changes);
      changes = {};
      deliver();
      press();
    } else {
      mirror_.handle(*event, changes);
    }
    std::free(event);
  }
  applyChanges(changes);
  deliver();
  // A server that has gone stays readable for ever: stop watching it rather than spin.
  if (connection_->broken() && !serverGone_) {
    serverGone_ = true;
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, connection_->fileDescriptor(), nullptr);
  }
  for (const int pidfd : exited) processExited(pidfd);
  const std::vector<ProcessId> launched = std::move(launched_);
  launched_.clear();
  for (const ProcessId pid : launched) workspace_->tell(WorkspaceEvent::didLaunchApplication, pid);
  xcb_flush(c);
}

void X11Desktop::processExited(int pidfd) {
  for (auto it = apps_.begin(); it != apps_.end(); ++it) {
    AppRecord& app = it->second;
    if (app.pidfd != pidfd) continue;
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, pidfd, nullptr);
    ::close(pidfd);
    app.pidfd = -1;
    app.terminated = true;  // for whoever asks while the termination is told
    const bool tell = app.announced && !app.desktop;
    if (tell) workspace_->tell(WorkspaceEvent::didTerminateApplication, app.pid);
    apps_.erase(it);
    return;
  }
}

bool X11Desktop::terminate(ProcessId pid) {
  const auto found = apps_.find(pid);
  if (found == apps_.end() || found->second.desktop || found->second.terminated) return false;
  AppRecord& app = found->second;
  const std::vector<WindowId> windows = windowsOf(pid);
  if (windows.empty()) return quitWithoutWindows(app);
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

bool X11Desktop::quitWithoutWindows(AppRecord& app) {
  if (options_.quitOverBus && !app.desktopEntryID.empty() && options_.quitOverBus(app.desktopEntryID, app.pid)) {
    return true;
  }
  // What a session sends at log-out; never more.
  if (app.pidfd >= 0) return syscall(SYS_pidfd_send_signal, app.pidfd, SIGTERM, nullptr, 0) == 0;
  return ownedByUs(app.pid) && ::kill(app.pid, SIGTERM) == 0;
}

bool X11Desktop::isTerminated(ProcessId pid) const {
  const auto found = apps_.find(pid);
  if (found == apps_.end() || found->second.terminated) return true;
  if (found->second.pidfd >= 0) return false;
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace dowsel::platform::x11
