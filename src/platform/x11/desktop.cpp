#include "platform/x11/desktop.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstdlib>

#include "platform/x11/accessibility_service.h"
#include "platform/x11/event_service.h"
#include "platform/x11/gsettings.h"
#include "platform/x11/title_layout.h"
#include "platform/x11/workspace_service.h"

namespace dowsel::platform::x11 {
namespace {

// How long after a press on its close button a window's withdrawal is still that close (an app that closes by
// hiding), and after its app withdrew it, its destruction still the close that began with the withdrawal.
const Duration closeFollowUp = Duration::seconds(2.0);

// How long the launch of an app no desktop entry names yet waits for its toolkit to name its window: LibreOffice
// maps its document window with GTK's class for the program and gives it its module's class a few ms later.
const Duration namingWait = Duration::seconds(0.3);

// How long after an application's process ended the server has to destroy its windows before the termination is
// told all the same: a window may outlive its process (a child holding the connection).
const Duration windowsGoingWait = Duration::seconds(1.0);

// The descriptor stays tied to this process even if its number is reused later, and turns readable
// when the process exits. It is -1 on failure.
int pidfdOpen(ProcessId pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// Frees an xcb reply on whichever path leaves the scope. The reply may be null, which free
// accepts.
template <typename Reply>
struct Owned {
  Reply* reply;
  ~Owned() { std::free(reply); }
};

// The processes the server names as the clients of these resources (X-Resource), by client.
std::map<std::uint32_t, ProcessId> localClientPids(Connection& connection, const std::vector<std::uint32_t>& xids) {
  if (!connection.hasXRes()) return {};
  std::vector<xcb_res_client_id_spec_t> specs;
  for (const std::uint32_t xid : xids) specs.push_back({xid, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID});
  xcb_connection_t* c = connection.xcb();
  const auto cookie = xcb_res_query_client_ids(c, static_cast<std::uint32_t>(specs.size()), specs.data());
  connection.counted();
  const Owned<xcb_res_query_client_ids_reply_t> reply{xcb_res_query_client_ids_reply(c, cookie, nullptr)};
  return connection.clientPids(reply.reply);
}

// The process at the other end of the connection's socket: the X server, when it is a local one.
ProcessId peerPid(int socket) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid <= 0) return 0;
  return peer.pid;
}

}  // namespace

std::unique_ptr<X11Desktop> X11Desktop::open(Options options, std::string& problem) {
  std::unique_ptr<Connection> connection = Connection::open(options.display, problem);
  if (!connection) return nullptr;
  // The constructor cannot report a failure, so the steps that may fail wait for setUp(). A
  // desktop dropped halfway is still destroyed properly, because the destructor skips descriptors
  // left at -1.
  std::unique_ptr<X11Desktop> desktop(new X11Desktop(std::move(options), std::move(connection)));
  if (!desktop->setUp(problem)) return nullptr;
  return desktop;
}

// mirror_ is built on *connection_, so connection_ has to stay declared before mirror_ in the
// class.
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
  entryWatch_.follow(options_.dataFolders);
  if (entryWatch_.fileDescriptor() >= 0) {
    watch.data.fd = entryWatch_.fileDescriptor();
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, watch.data.fd, &watch);
  }
  drawnTitleBars_ = std::make_unique<AtspiCloseButtons>(options_.sessionBus);
  if (drawnTitleBars_->fileDescriptor() >= 0) {
    watch.data.fd = drawnTitleBars_->fileDescriptor();
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, watch.data.fd, &watch);
  }
  xcb_connection_t* c = connection_->xcb();
  // The server's own process is the desktop, not an application. And the server's pids are this machine's only when
  // it names Dowsel's own: a server elsewhere names processes of its machine.
  const std::uint32_t ownResources = xcb_get_setup(c)->resource_id_base;
  const std::map<std::uint32_t, ProcessId> named = localClientPids(*connection_, {ownResources});
  const auto own = named.find(connection_->clientOf(ownResources));
  serverNamesOurPids_ = own != named.end() && own->second == static_cast<ProcessId>(::getpid());
  serverPID_ = peerPid(connection_->fileDescriptor());
  hostName_ = hostName();

  struct {
    xcb_input_event_mask_t head;
    std::uint32_t bits;
  } presses{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
            XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS |
                XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
  xcb_input_xi_select_events(c, connection_->root(), 1, &presses.head);
  connection_->counted();
  modifierKeys_.load(*connection_);
  pointerButtons_.load(*connection_);

  accessibility_ = std::make_unique<X11Accessibility>(*this);
  workspace_ = std::make_unique<X11Workspace>(*this);
  events_ = std::make_unique<X11Events>(*this);
  windowServer_ = std::make_unique<X11WindowServer>(*this);
  runLoop_ = std::make_unique<X11RunLoop>();

  // What runs already was not launched now: nothing is told. An application not yet regular is told when it is.
  const MirrorChanges initial = mirror_.start();
  managerChanged();
  for (const WindowId id : initial.added) {
    if (const ManagedWindow* window = mirror_.find(id)) track(*window);
  }
  for (const WindowId id : initial.added) {
    if (const ManagedWindow* window = mirror_.find(id)) readDrawnTitleBar(*window);
  }
  launched_.clear();
  for (auto& [pid, app] : apps_) {
    app.announced = app.regular && !app.desktop;
    app.naming.reset();
  }
  xcb_flush(c);
  return !connection_->broken();
}

void X11Desktop::managerChanged() {
  std::string theme;
  if (connection_->wmName().starts_with("Metacity (Marco)")) {
    std::vector<std::string> themeFolders;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
      themeFolders.push_back(std::string(home) + "/.themes");
    }
    // Where marco itself looks, whichever folders name the apps.
    for (const std::string& data : DesktopEntries::dataFolders()) themeFolders.push_back(data + "/themes");
    theme = metaFrameTheme(gsettingsString("org.mate.Marco.general", "theme"), themeFolders);
  }
  frameStyle_ = frameStyleFor(connection_->wmName(), theme);
  const ClosePlace place = closePlaceFor(connection_->wmName(), openboxConfigFile(), configFolders(), gsettingsString);
  frameStyle_.closeSide = place.side;
  frameStyle_.buttonsBeyondClose = place.buttonsBeyond;
  // The window manager's own process is the desktop, not an application.
  wmPID_ = 0;
  const WindowId check = connection_->wmCheckWindow();
  if (check == 0) return;
  const std::map<std::uint32_t, ProcessId> named = localClientPids(*connection_, {check});
  if (const auto found = named.find(connection_->clientOf(check)); found != named.end()) wmPID_ = found->second;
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
  // Until this is set, terminate() gives no deadline, and windows that close lead to no quit
  // request.
  clock_ = &clock;
  runLoop_->setTimers(timers);
}

// Hands out plain pointers. The desktop keeps ownership, so the platform must not use them once it
// is destroyed.
void X11Desktop::fill(Platform& platform) {
  platform.accessibility = accessibility_.get();
  platform.workspace = workspace_.get();
  platform.events = events_.get();
  platform.windowServer = windowServer_.get();
  platform.runLoop = runLoop_.get();
}

// The pointer leads into apps_ and holds only until processExited() erases the record.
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
    if (window != nullptr && ownerOf(*window) == pid) windows.push_back(*it);
  }
  return windows;
}

ProcessId X11Desktop::ownerOf(const ManagedWindow& window) const {
  const auto found = owners_.find(window.id);
  return found == owners_.end() ? 0 : found->second;
}

std::optional<Rect> X11Desktop::closeButtonOf(const ManagedWindow& window) const {
  if (const auto drawn = drawnCloseButtons_.find(window.id); drawn != drawnCloseButtons_.end()) {
    return placeDrawnCloseButton(drawn->second, window);
  }
  return closeButtonRect(window, frameStyle_);
}

void X11Desktop::readDrawnTitleBar(const ManagedWindow& window) {
  if (!drawsOwnTitleBar(window) || application(ownerOf(window)) == nullptr) return;
  drawnTitleBars_->read({window.id, ownerOf(window), window.title(), clientArea(window).size,
                         window.gtkFrameExtents.value_or(FrameExtents{})});
}

void X11Desktop::takeDrawnTitleBars() {
  for (const AtspiCloseButtons::Answer& answer : drawnTitleBars_->dispatch()) {
    lastDrawnRoundTrips_ = answer.roundTrips;
    if (mirror_.find(answer.window) == nullptr) continue;
    if (answer.button) {
      drawnCloseButtons_[answer.window] = {*answer.button, answer.client.width};
    } else if (drawnCloseButtons_.erase(answer.window) == 0) {
      continue;
    }
    // The engine reads the button again, as after any change of it.
    const ObjectKey key{ObjectKind::window, answer.window};
    post(key, "AXWindowResized", key);
  }
}

bool X11Desktop::closeAllowed(const ManagedWindow& window) const {
  // A window that never stated its allowed actions counts as closable; only a stated list without
  // the close action forbids it.
  return !window.allowedActionsSet || window.has(window.allowedActions, atom(AtomName::netWmActionClose));
}

bool X11Desktop::hidden(const ManagedWindow& window) const {
  return window.has(window.states, atom(AtomName::netWmStateHidden));
}

// The order of the tests decides. An explicit dialog or tool type wins, then a transient parent
// makes a dialog even of a window typed normal, and only then does a normal or missing type mean a
// standard window. A dock with no parent ends as AXUnknown.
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

// Only the server's word names a process, and only one on this machine that is not carrying another's clients.
// Whatever else owns windows is an application of its own, one per class and machine, that no signal can reach.
ProcessId X11Desktop::ownerFor(const ManagedWindow& window) {
  const ProcessId named = window.clientPid;
  if (serverNamesOurPids_ && named > 0 && isThisMachine(window.clientMachine, hostName_) && !isForwarder(named)) {
    return named;
  }
  const WmClass& applicationClass = mirror_.applicationClass(window);
  const std::string& windowClass =
      applicationClass.className.empty() ? applicationClass.instance : applicationClass.className;
  const auto [app, fresh] = windowsOnlyApps_.try_emplace({window.clientMachine, windowClass}, nextWindowsOnlyApp_);
  if (fresh) ++nextWindowsOnlyApp_;
  return app->second;
}

void X11Desktop::track(const ManagedWindow& window) {
  // A window's client never changes: whose it is is settled when it is first seen.
  auto [owner, fresh] = owners_.try_emplace(window.id, 0);
  if (fresh) owner->second = ownerFor(window);
  const ProcessId pid = owner->second;
  const bool drawsDesktop = window.has(window.types, atom(AtomName::netWmWindowTypeDesktop)) ||
                            window.has(window.types, atom(AtomName::netWmWindowTypeDock));
  const bool normal = subroleOf(window) == "AXStandardWindow";
  auto found = apps_.find(pid);
  if (found == apps_.end()) {
    AppRecord app;
    app.pid = pid;
    app.desktop =
        pid == options_.ownPID || pid == wmPID_ || pid == serverPID_ || (!isWindowsOnly(pid) && !ownedByUs(pid));
    if (!isWindowsOnly(pid)) app.pidfd = pidfdOpen(pid);
    if (app.pidfd >= 0) {
      epoll_event watch{};
      watch.events = EPOLLIN;
      watch.data.fd = app.pidfd;
      ::epoll_ctl(epoll_, EPOLL_CTL_ADD, app.pidfd, &watch);
    }
    found = apps_.emplace(pid, std::move(app)).first;
  }
  AppRecord& app = found->second;
  // Named by its first window; until it is told, a window that names the app's entry names the app, since its first
  // window may not have.
  if ((!app.announced || app.naming) && app.desktopEntryID.empty()) {
    if (Identity identity = identify(window); !identity.desktopEntryID.empty() || !app.bundleID) {
      app.bundleID = std::move(identity.bundleID);
      app.name = std::move(identity.name);
      app.desktopEntryID = std::move(identity.desktopEntryID);
    }
  }
  if (drawsDesktop) app.desktop = true;
  if (normal) app.regular = true;
  // A held launch is told as soon as the app is named by its entry, and never for the desktop.
  if (app.naming && (app.desktop || !app.desktopEntryID.empty())) {
    app.naming.reset();
    if (!app.desktop) launched_.push_back(pid);
  }
  // Told once, when it becomes an application the user works in: one that opens with a dialog is told at its
  // first normal window.
  if (!app.announced && !app.desktop && app.regular) {
    app.announced = true;
    if (app.desktopEntryID.empty()) {
      app.naming = runLoop_->scheduledTimer(namingWait, [this, pid] { namingEnded(pid); });
    } else {
      launched_.push_back(pid);
    }
  }
}

void X11Desktop::namingEnded(ProcessId pid) {
  const auto found = apps_.find(pid);
  if (found == apps_.end() || !found->second.naming) return;
  AppRecord& app = found->second;
  app.naming.reset();
  if (!app.desktop && !app.terminated) workspace_->tell(WorkspaceEvent::didLaunchApplication, pid);
}

X11Desktop::Identity X11Desktop::identify(const ManagedWindow& window) {
  if (!entries_ || entriesChanged_) {
    // Watched before reading, so that a change made while the entries are read is not missed.
    entriesChanged_ = false;
    entryWatch_.follow(options_.dataFolders);
    entries_ = DesktopEntries::scan(options_.dataFolders);
  }
  const WmClass& applicationClass = mirror_.applicationClass(window);
  if (const auto entry =
          entries_->find({window.gtkApplicationId, window.kdeDesktopFile, applicationClass, window.wmClass})) {
    return {entry->id, entry->name, entry->id};
  }
  const std::string& className =
      applicationClass.className.empty() ? window.wmClass.className : applicationClass.className;
  if (className.empty()) return {};
  return {className, className, {}};
}

// Only queues. Observers run in deliver(), after the mirror and apps_ have taken in the whole
// batch of changes.
void X11Desktop::post(ObjectKey registeredOn, std::string name, ObjectKey about) {
  notifications_.push_back({registeredOn, std::move(name), about});
}

void X11Desktop::dropWindow(WindowId window) {
  // The server hands a gone client's ids to the next one: a window added later under the same id is another's.
  owners_.erase(window);
  drawnCloseButtons_.erase(window);
  drawnTitleBars_->forget(window);
}

void X11Desktop::closeHidden(WindowId window) {
  // The mirror no longer follows it, so its destruction with its app will not be seen: nothing of it may outlive it.
  mirror_.forget(window);
  dropWindow(window);
  postClosed(window);
}

void X11Desktop::postClosed(WindowId window) {
  const ObjectKey key{ObjectKind::window, window};
  post(key, "AXUIElementDestroyed", key);
}

bool X11Desktop::closePressedOn(WindowId window) const {
  return closePress_ && closePress_->window == window && clock_ != nullptr &&
         clock_->uptime() <= closePress_->at + closeFollowUp;
}

void X11Desktop::applyChanges(const MirrorChanges& changes) {
  if (changes.managerChanged) managerChanged();
  // Without a window manager windows leave and come for no act of the user's: nothing is decided.
  const bool managed = windowManagerRuns();
  if (clock_ != nullptr) {
    const Instant now = clock_->uptime();
    std::erase_if(withdrawnAt_, [&](const auto& withdrawn) { return now > withdrawn.second + closeFollowUp; });
  }
  bool gone = false;
  for (const ManagedWindow& window : changes.removed) {
    dropWindow(window.id);
    // A window destroyed long after its app hid it was closed by nobody: it had already left the screen.
    const bool hiddenLongAgo = !window.listed && !withdrawnAt_.contains(window.id);
    withdrawnAt_.erase(window.id);
    if (!managed || hiddenLongAgo) continue;
    postClosed(window.id);
    gone = true;
  }
  for (const Withdrawal& withdrawal : changes.withdrawn) {
    if (!managed || !withdrawal.unmapped) continue;
    gone = true;
    // An app that closes by hiding: the user's press on the close button is what closed it.
    if (closePressedOn(withdrawal.window)) {
      closeHidden(withdrawal.window);
    } else if (clock_ != nullptr) {
      withdrawnAt_[withdrawal.window] = clock_->uptime();
    }
  }
  for (const WindowId id : changes.returned) {
    withdrawnAt_.erase(id);
    const ManagedWindow* window = mirror_.find(id);
    if (window == nullptr) continue;
    track(*window);
    // The same window as before, at its frame of now.
    const ObjectKey key{ObjectKind::window, id};
    post(key, "AXWindowMoved", key);
    post(key, "AXWindowResized", key);
  }
  for (const WindowId id : changes.added) {
    const ManagedWindow* window = mirror_.find(id);
    if (window == nullptr) continue;
    track(*window);
    readDrawnTitleBar(*window);
    post({ObjectKind::application, ownerOf(*window)}, "AXWindowCreated", {ObjectKind::window, id});
  }
  for (const WindowChange& change : changes.changed) {
    const ManagedWindow* window = mirror_.find(change.window);
    if (window == nullptr || !window->listed) continue;
    const ObjectKey key{ObjectKind::window, change.window};
    if (any(change.change, Change::kind | Change::identity)) track(*window);
    if (any(change.change, Change::moved)) post(key, "AXWindowMoved", key);
    // A close button that moved within the frame, came, went or changed its state: read it again.
    if (any(change.change, Change::resized | Change::closeButton | Change::kind)) {
      post(key, "AXWindowResized", key);
      readDrawnTitleBar(*window);
    }
    if (any(change.change, Change::title)) post(key, "AXTitleChanged", key);
  }
  if (changes.activeChanged) {
    if (const ManagedWindow* active = mirror_.find(mirror_.activeWindow())) {
      post({ObjectKind::application, ownerOf(*active)}, "AXFocusedWindowChanged", {ObjectKind::window, active->id});
    }
  }
  if (!gone) return;
  // An application asked to close its windows is on its way out once they have all gone (or hidden); one with no
  // process ends with its windows.
  for (auto& [pid, app] : apps_) {
    if ((!isWindowsOnly(pid) && !app.closingUntil) || !windowsOf(pid).empty()) continue;
    if (isWindowsOnly(pid)) {
      awaitEnd(app);
    } else if (app.closingUntil) {
      const bool inTime = clock_ != nullptr && clock_->uptime() <= *app.closingUntil;
      app.closingUntil.reset();
      if (inTime) awaitEnd(app);
    }
  }
}

void X11Desktop::addObserver(const std::shared_ptr<ObserverCore>& observer) {
  // The desktop holds observers weakly; the dead ones are swept out here, at each registration.
  std::erase_if(observers_, [](const auto& weak) { return weak.expired(); });
  observers_.push_back(observer);
}

void X11Desktop::deliver() {
  // Taken out of the member first, so whatever a callback causes to be posted waits for the next
  // deliver() instead of changing the list being walked.
  std::vector<Notification> notifications = std::move(notifications_);
  notifications_.clear();
  for (const Notification& note : notifications) {
    // Copied because a callback may call addObserver(), which erases from and appends to
    // observers_.
    const std::vector<std::weak_ptr<ObserverCore>> observers = observers_;
    for (const auto& weak : observers) {
      const auto observer = weak.lock();
      // Checked again for each notification, since an earlier callback may have detached or
      // released this observer.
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
  // The top-level that takes the press is the root's child under the pointer, which the server finds passing over
  // windows whose input shape leaves the point out. A frame stands for the window it holds; any other window (a
  // panel, a menu, an overlay) is named as itself: a press on no close button. It is read as the press is taken
  // in: with nothing but the root there, the window pressed may have closed since, so the press names none.
  std::optional<WindowID> pressedOn;
  if (const xcb_window_t child = reply.reply->child; child != XCB_NONE) {
    const ManagedWindow* window = mirror_.findByFrame(child);
    pressedOn = window != nullptr ? window->id : child;
  }
  noteClosePress(at, pressedOn);
  events_->tell(Event{modifierFlagsOf(mask), Point{at.x, screenHeight - at.y}, pressedOn});
  pressPosition_.reset();
}

void X11Desktop::noteClosePress(Point at, std::optional<WindowID> pressedOn) {
  if (clock_ == nullptr || !windowManagerRuns()) return;
  const auto onButton = [&](const ManagedWindow& window) {
    const std::optional<Rect> button = closeButtonOf(window);
    return button && button->contains(at);
  };
  const std::vector<WindowId>& stacking = mirror_.stacking();
  for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
    const ManagedWindow* window = mirror_.find(*it);
    if (window == nullptr || !window->frameRect.contains(at)) continue;
    // A panel or a popup in front took the press: the window behind was not pressed.
    if (pressedOn && *pressedOn != window->id) break;
    if (onButton(*window)) {
      closePress_ = ClosePress{window->id, clock_->uptime()};
      return;
    }
    break;
  }
  // The window manager may have closed the window, and its app withdrawn it, before the press is taken in: the
  // press came first, and the withdrawal is its close.
  for (const auto& [id, withdrawn] : withdrawnAt_) {
    const ManagedWindow* window = mirror_.find(id);
    if (window == nullptr || !onButton(*window)) continue;
    const WindowId closed = id;
    withdrawnAt_.erase(closed);
    closeHidden(closed);
    return;
  }
}

void X11Desktop::dispatch() {
  std::vector<int> exited;
  epoll_event ready[16];
  const int count = ::epoll_wait(epoll_, ready, 16, 0);
  for (int i = 0; i < count; ++i) {
    const int fd = ready[i].data.fd;
    // Before the windows: an app installed just before it started is named by its new entry.
    if (fd == entryWatch_.fileDescriptor()) {
      entriesChanged_ = entryWatch_.changed() || entriesChanged_;
    } else if (fd == drawnTitleBars_->fileDescriptor()) {
      takeDrawnTitleBars();
    } else if (fd != connection_->fileDescriptor()) {
      exited.push_back(fd);
    }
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
    if ((event->response_type & 0x7F) == XCB_MAPPING_NOTIFY) {
      const bool pointer = reinterpret_cast<const xcb_mapping_notify_event_t*>(event)->request == XCB_MAPPING_POINTER;
      (pointer ? pointerRemapped_ : keyboardRemapped_) = true;
    }
    if (isInput &&
        (generic->event_type == XCB_INPUT_RAW_KEY_PRESS || generic->event_type == XCB_INPUT_RAW_KEY_RELEASE)) {
      if (keyboardRemapped_) {
        modifierKeys_.load(*connection_);
        keyboardRemapped_ = false;
      }
      modifierKeys_.key(detail, generic->event_type == XCB_INPUT_RAW_KEY_PRESS);
    } else if (isInput && generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
      if (pointerRemapped_) {
        pointerButtons_.load(*connection_);
        pointerRemapped_ = false;
      }
      if (pointerButtons_.isLeft(detail)) {
        // The watchers see the screen as it was when the press came.
        if (mirror_.needsRefresh()) mirror_.refresh(changes);
        applyChanges(changes);
        changes = {};
        deliver();
        press();
      }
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
  endWithWindowsGone();
  const std::vector<ProcessId> launched = std::move(launched_);
  launched_.clear();
  for (const ProcessId pid : launched) workspace_->tell(WorkspaceEvent::didLaunchApplication, pid);
  xcb_flush(c);
}

void X11Desktop::processExited(int pidfd) {
  const auto found =
      std::find_if(apps_.begin(), apps_.end(), [pidfd](const auto& entry) { return entry.second.pidfd == pidfd; });
  if (found == apps_.end()) return;
  AppRecord& app = found->second;
  const bool told = app.announced && !app.naming && !app.desktop;
  if (!told || !holdsWindowsOf(app.pid)) {
    ended(found);
    return;
  }
  // The server takes in a client's end a moment after its process has gone, and only then destroys its windows. Their
  // closes come before the termination, as on any desktop: a close is not lost to an app that has already ended.
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, app.pidfd, nullptr);
  ::close(app.pidfd);
  app.pidfd = -1;
  app.terminated = true;
  app.leaving.reset();
  app.windowsGoing = runLoop_->scheduledTimer(windowsGoingWait, [this, pid = app.pid] { windowsWaitEnded(pid); });
}

void X11Desktop::windowsWaitEnded(ProcessId pid) {
  const auto held = apps_.find(pid);
  if (held == apps_.end() || !held->second.windowsGoing) return;
  held->second.windowsGoing.reset();
  ended(held);
}

bool X11Desktop::holdsWindowsOf(ProcessId pid) const {
  return std::any_of(owners_.begin(), owners_.end(), [pid](const auto& owner) { return owner.second == pid; });
}

void X11Desktop::endWithWindowsGone() {
  for (auto it = apps_.begin(); it != apps_.end();) {
    const auto next = std::next(it);
    if (it->second.windowsGoing && !holdsWindowsOf(it->first)) {
      it->second.windowsGoing.reset();
      ended(it);
    }
    it = next;
  }
}

void X11Desktop::ended(std::map<ProcessId, AppRecord>::iterator found) {
  AppRecord& app = found->second;
  if (app.pidfd >= 0) {
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, app.pidfd, nullptr);
    ::close(app.pidfd);
    app.pidfd = -1;
  }
  app.terminated = true;  // for whoever asks while the termination is told
  std::erase_if(windowsOnlyApps_, [&](const auto& entry) { return entry.second == app.pid; });
  if (app.announced && !app.naming && !app.desktop) workspace_->tell(WorkspaceEvent::didTerminateApplication, app.pid);
  apps_.erase(found);
}

}  // namespace dowsel::platform::x11
